#pragma once
// The settings records embedded in every run. The project file stores them field by field under
// these names, so fields are plain and public.

#include "Quenlor6/weather/BurnPeriod.h"
#include "platform/core/OleDateTime.h"

#include <string>
#include <vector>

// Basic fire-behaviour settings, also read by the MTT, TOM and fire-growth runs.
struct CRunInputs {
    CRunInputs();

    bool useCustomFuels = false;
    // 0 fixed speed and direction, 1 uphill, 2 gridded wind files, 3 downhill,
    // 4 generated gridded winds, 5 atmosphere file (fire growth only)
    int windMode = 0;
    int griddedWindResolution = 90;
    bool diurnal = false;
    platform::OleDateTime diurnalDateTime;
    double diurnalAirTemperature = 75.0;
    double diurnalCloudCover = 20.0; // percent
    bool noConditioning = true;
    int windSpeed = 0;
    int windDirection = 0; // azimuth, degrees
    platform::OleDateTime conditioningStart;
    platform::OleDateTime conditioningEnd;
    // Kept only for the project file, which keeps them in 1..100, 0.1..50 and 0..0.4.
    double projectValue1 = 15.0;
    double projectValue2 = 5.0;
    double projectValue3 = 0.2;
    double foliarMoisture = 100.0; // percent
    std::string customFuelsFile;
    std::string fuelMoistureFile;
    std::string windFile;    // .wnd of older projects
    std::string weatherFile; // .wtr of older projects
    std::string windDirectionGridFile;
    std::string windSpeedGridFile;
    bool useWeatherStream = false;
    std::string weatherStreamFile;
    int windSpeedUnits = 0; // see GetWindSpeedUnitsText
};

// The basic run's output choices; each flag selects the inputs-file keyword named beside it.
struct CRunOutputs {
    CRunOutputs();

    bool flameLength = false;          // FLAMELENGTH
    bool spreadRate = false;           // SPREADRATE
    bool intensity = false;            // INTENSITY
    bool heatArea = false;             // HEATAREA
    bool crownState = false;           // CROWNSTATE
    bool solarRadiation = false;       // SOLARRADIATION
    bool fuelMoisture1 = false;        // FUELMOISTURE1
    bool fuelMoisture10 = false;       // FUELMOISTURE10
    bool midflame = false;             // MIDFLAME
    bool horizRate = false;            // HORIZRATE
    bool maxSpreadDir = false;         // MAXSPREADDIR
    bool ellipseA = false;             // ELLIPSEDIM_A
    bool ellipseB = false;             // ELLIPSEDIM_B
    bool ellipseC = false;             // ELLIPSEDIM_C
    bool fixedSpreadDirection = false; // writes SPREAD_DIRECTION_FROM_NORTH
    bool spreadVectors = false;        // #SPREAD_VECTORS
    bool crownFractionBurned = false;  // CROWNFRACTIONBURNED
    int processors = 1;                // NUMBER_PROCESSORS; the machine's count by default
    bool useMemoryOutputs = true;
    int crownFireMethod = -1; // -1 unset, 0 Finney, other ScottReinhardt
    int spreadDirectionFromNorth = 0;
    bool fuelMoisture100 = false;  // FUELMOISTURE100
    bool fuelMoisture1000 = false; // FUELMOISTURE1000
    bool maxSpot = false;          // MAXSPOT
    bool maxSpotDir = false;       // MAXSPOT_DIR
    bool maxSpotDx = false;        // MAXSPOT_DX
    bool maxSpotVectors = false;   // #MAX_SPOT_VECTORS

    // Any flag that makes the engine produce an output. The spread-direction and ellipse flags
    // only feed the spread vectors, so they do not count on their own.
    bool HasSelection() const;
};

// Minimum-travel-time settings.
struct MttInputs {
    int mttApplied = 1;
    int ignitionSource = 0; // 0 ignition file, 2 random ignitions, 3 fire list
    std::string ignitionFile;
    int randomIgnitionCount = 0;
    double windDirectionCopy = 180.0;
    double resolution = 30.0;
    double simulationTime = 0;
    double travelPathInterval = 500.0;
    std::string barrierFile;
    double spotProbability = 0;
    int spotDelay = 0;
    int fillBarriers = 1;
    int outRos = 0;
    int outInfluence = 0;
    int outArrival = 0;
    int outIntensity = 0;
    int outFlowPaths = 0;
    int outMajorPaths = 0;
    int outContour = 0;
    int outIgnitions = 0;
    int outBurnProbabilities = 0;
    int numLat = 6;
    int numVert = 4;
    int outPerimeters = 0;
    int outFlpEnglish = 0;
    int outFlpMetric = 0;
    int outFireSizeList = 0;
    int outEmberLocations = 0;
    int outEmberList = 0;
    std::string fireListFile;

    bool HasSingleRunOutput() const;      // one of the ten outputs of a single MTT run
    bool HasRandomIgnitionOutput() const; // one of the five burn-probability outputs
    bool IsReady() const;
};

// Treatment-optimisation settings.
struct TreatInputs {
    double windDirectionCopy = 180.0;
    double resolution = 30.0;
    std::string ignitionFile;
    std::string idealLandscapeFile;
    int iterations = 1;
    double treatmentDimension = 300.0;
    double treatmentFraction = 0.1;
    int outOpportunities = 0;
    int outTreatment = 0;
    int outRos = 0;
    int outInfluence = 0;
    int outArrival = 0;
    int outIntensity = 0;
    int outFlowPaths = 0;
    int outMajorPaths = 0;
    int outContour = 0;

    bool IsReady() const;
};

// Fire-growth settings.
struct VantrelInputs {
    std::string ignitionFile;
    std::string barrierFile;
    std::string rosAdjustFile;
    std::string extraFile; // kept and copied, never written to the inputs file
    std::string atmFile;
    int fillBarriers = 1;
    double perimeterResolution = 30.0;
    double distanceResolution = 30.0;
    double timeStep = 30.0; // minutes
    double spotProbability = 0;
    int spotIgnitionDelay = 0;
    double minimumSpotDistance = 30.0;
    double spotGridResolution = 15.0;
    int accelerationOn = 1;
    int outArrival = 0;
    int outRos = 0;
    int outFlameLength = 0;
    int outIntensity = 0;
    int outHeatPerUnitArea = 0;
    int outReactionIntensity = 0;
    int outIgnitionGrid = 0;
    int outSpreadDirection = 0;
    int outCrownFire = 0;
    int outPerimeters = 0;
    int outSpotLocations = 0;
    int outSpotList = 0;
    int outSpreadVectors = 0;
    int outWindVectors = 0;
    std::vector<BurnPeriod> burnPeriods; // in order; the count is burnPeriods.size()

    int GetBurnPeriodCount() const { return static_cast<int>(burnPeriods.size()); }
    bool IsComplete() const;
};

// 1 "km/h @ 10m", 2 "m/sec @ 10m", 3 "ft/min @ 20'", any other code "mph @ 20'".
const char* GetWindSpeedUnitsText(int code);
