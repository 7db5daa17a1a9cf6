#pragma once
// The rules of the "Convert LCP to GeoTIFF" dialog without its window: the chosen files, the
// projection found in the source or read from an ESRI projection file, and OK's checks.

#include <memory>
#include <string>

class GDALDataset;

class ConvertLcpRules {
public:
    ConvertLcpRules();
    ~ConvertLcpRules();
    ConvertLcpRules(const ConvertLcpRules&) = delete;
    ConvertLcpRules& operator=(const ConvertLcpRules&) = delete;

    // Each returns the message to show, empty for none.
    std::string ChooseSource(const std::string& path);
    std::string ChooseProjection(const std::string& path);
    void ChooseDestination(const std::string& path); // a name without extension gets ".tif"
    // Converts after the three checks; success is true when the dialog closes.
    std::string Ok(bool& success);

    const std::string& SourceFile() const { return sourceFile; }
    const std::string& ProjectionFile() const { return projectionFile; }
    const std::string& DestinationFile() const { return destinationFile; }
    bool ProjectionKnown() const { return projectionKnown; }
    // The projection button is usable only while the source carries no projection.
    bool ProjectionButtonEnabled() const { return projectionButton; }

private:
    struct DatasetCloser {
        void operator()(GDALDataset* dataset) const;
    };
    std::string sourceFile, projectionFile, destinationFile;
    bool projectionKnown = false;
    bool projectionButton = false;
    std::unique_ptr<GDALDataset, DatasetCloser> source;
    std::string projectionWkt;
};
