// The parts of the running server that the control connections' agents and
// the web pages work with, handed to them when they are made. The
// controller owns every part and outlives the agents and the web server.
#pragma once

#include "SCA_Types.h"

class SCA_BatchCommandList;
class SCA_ConfigSaver;
class SCA_DebugLog;
class SCA_DupReportManager;
class SCA_DupReportViewTable;
class SCA_DupTaskManager;
class SCA_LoginThrottle;
class SCA_Mutex;
class SCA_PelimorService;
class SCA_RepeatedReport;
class SCA_ServerRequests;

// Number of messages the server's debug log keeps (and the web console
// shows).
constexpr SCA_ULONG SCA_PELIMOR_DEBUG_MESSAGES = 500;

struct SCA_ServerParts {
    // The configuration lock: held briefly around every read or change of
    // the lists the task manager's thread also changes (the user
    // configuration's commands and periodic jobs, the batch commands).
    SCA_Mutex* configLock = nullptr;
    // The operations both doors share, and the one writer of the user
    // configuration.
    SCA_PelimorService* service = nullptr;
    SCA_ConfigSaver* saver = nullptr;
    SCA_DupTaskManager* taskManager = nullptr;
    SCA_DupReportManager* reportManager = nullptr;
    // The analysis views over the report manager's reports: one table, so
    // every connection and page sees the same views and ids.
    SCA_DupReportViewTable* reportViews = nullptr;
    SCA_BatchCommandList* batchCommands = nullptr;
    SCA_DebugLog* debugLog = nullptr;
    SCA_ServerRequests* requests = nullptr;
    // The waits after failed logins, one table for the web and the control
    // port; and the counted log lines of the control port's refused logins.
    SCA_LoginThrottle* loginThrottle = nullptr;
    SCA_RepeatedReport* loginReports = nullptr;
};
