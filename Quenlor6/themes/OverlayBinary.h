#pragma once
// Little-endian reading and writing of the overlays' binary project files. The reader works on
// the whole file in memory and checks every read against what is left, so a file cut short is
// refused instead of read past its end.

#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Written beside the old file and renamed over it by Close(), so a save that fails or is cut
// short leaves the old file as it was.
class OverlayFileWriter {
public:
    explicit OverlayFileWriter(const std::string& path) {
        writer.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit);
    }
    OverlayFileWriter(const OverlayFileWriter&) = delete;
    OverlayFileWriter& operator=(const OverlayFileWriter&) = delete;

    bool IsOpen() const { return writer.IsOpen(); }
    template <class T> void Put(T value) { Bytes(&value, sizeof value); }
    void Bytes(const void* data, size_t size) {
        if (size > 0)
            writer.WriteBytes(data, size);
    }
    // The name's characters (at most 255, not splitting a UTF-8 character) and a zero byte.
    void Name(const std::string& name) {
        size_t n = std::min<size_t>(name.size(), 255);
        while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
        Bytes(name.data(), n);
        Put<uint8_t>(0);
    }
    // Every overlay file begins with its bounds and name.
    void Header(double east, double west, double north, double south, const std::string& name) {
        for (double bound : {east, west, north, south})
            Put(bound);
        Name(name);
    }
    // Puts the new file in place; false (the old file kept) when any write failed.
    bool Close() { return writer.IsOpen() && writer.Commit(); }

private:
    platform::CrlfWriter writer;
};

// Saves the file that write(out) puts out, telling the user when it does not open or a write
// fails: 1 when saved, else 0.
template <class Write> int SaveOverlayFile(const std::string& path, Write&& write) {
    OverlayFileWriter out(path);
    if (!out.IsOpen()) {
        platform::GetUi().Message(platform::Format("Error opening %s", path.c_str()));
        return 0;
    }
    write(out);
    if (!out.Close()) {
        platform::GetUi().Message(platform::Format("Error writing %s", path.c_str()));
        return 0;
    }
    return 1;
}

class OverlayFileReader {
public:
    // False when the file does not open or cannot be read.
    bool Open(const std::string& path) {
        std::FILE* file = platform::OpenRegularFile(path, "rb");
        if (!file)
            return false;
        bool ok = true;
        char chunk[65536];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            data.insert(data.end(), chunk, chunk + got);
        if (std::ferror(file))
            ok = false;
        std::fclose(file);
        return ok;
    }
    // The bounds and name every overlay file begins with; false when the file is shorter.
    bool Header(double& east, double& west, double& north, double& south, std::string& name) {
        if (!Get(east) || !Get(west) || !Get(north) || !Get(south))
            return false;
        name = Name();
        return true;
    }
    size_t Left() const { return data.size() - pos; }
    bool AtEnd() const { return pos >= data.size(); }
    template <class T> bool Get(T& value) {
        if (Left() < sizeof value)
            return false;
        std::memcpy(&value, data.data() + pos, sizeof value);
        pos += sizeof value;
        return true;
    }
    // Room for count items of itemSize bytes each.
    bool Has(uint64_t count, uint64_t itemSize) const { return itemSize == 0 || count <= Left() / itemSize; }
    // Bytes up to a zero byte (read past) or the end of the file; at most 255 are kept.
    std::string Name() {
        std::string name;
        while (pos < data.size()) {
            const char c = static_cast<char>(data[pos++]);
            if (c == 0)
                break;
            if (name.size() < 255)
                name.push_back(c);
        }
        return name;
    }

private:
    std::vector<unsigned char> data;
    size_t pos = 0;
};
