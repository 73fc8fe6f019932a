#pragma once

#include <QString>

// What choosing a vehicle category does to the window and the engine
// (`VehicleTypeChange`), as a function of the category text and the options.
// The window applies the effect to its widgets and the engine.
class VehicleTypeRules
{
public:
    struct Options {
        bool measureCargobox = false; // V1.0/MeasureCargobox
        bool measureFender = false; // V1.0/MeasureFender
        bool platformNetwork = false; // V1.0/ConnectNetmode
        bool pinPosition = false; // V1.0/AxisMeasurePinPos
        bool axleDistance = false; // V1.0/CheckAxisDisatnce
        bool storedRecord = false; // the window shows a stored record
    };

    struct Effect {
        int bodyType = 0; // for SetBodyType and the window's own state
        // The engine's light curtain: always switched off first, then on
        // only for these categories.
        bool lightCurtain = false;
        // Cargo-box rows (labels, reference and measured length, width, height);
        // with the option on, or for a stored record of such a category.
        bool showCargoRows = false;
        // Enable the six cargo-box fields. Hidden rows are disabled; shown rows
        // in platform network mode keep their state (the job fills them).
        bool enableCargoFields = false;
        // Fender rows, shown as the cargo-box rows are; only the two reference
        // fields are enabled, as above.
        bool showFenderRows = false;
        bool enableFenderFields = false;
        // Show cb_StartAxis and label_StartEndAxis; a category change never hides them.
        bool showStartAxis = false;
        // Disable le_RightFender, le_LeftFender, le_CargoboxLength and le_CargoboxWidth.
        bool disableStoredReferenceFields = false;
        // A category change always empties le_LeftFender, le_RightFender,
        // le_CargoboxLength and le_CargoboxWidth.
        bool clearReferenceFields = true;
    };

    static Effect VehicleTypeChange(const QString &select, const Options &options);

    // The options as the user settings store holds them.
    static Options optionsFromSettings(bool storedRecord);

    static bool hasCargoboxRows(const QString &code);
    static bool hasFenderRows(const QString &code);
};
