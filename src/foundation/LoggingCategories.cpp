#include "foundation/LoggingCategories.h"

Q_LOGGING_CATEGORY(lcConfig, "gantrix.config", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRecordFiles, "gantrix.records", QtWarningMsg)
// Algorithm traces are verbose: off unless asked for.
Q_LOGGING_CATEGORY(lcEngine, "gantrix.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRender, "gantrix.render", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAcquisition, "gantrix.acquisition", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStation, "gantrix.station", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDatabase, "gantrix.database", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "gantrix.platform", QtWarningMsg)
