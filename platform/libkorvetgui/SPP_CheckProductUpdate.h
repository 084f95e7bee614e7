// Tells the user about an available product update.
//
// It only informs: the product, the offered version and package, its date
// and, as text to copy, where the release notes are. It never downloads,
// opens or runs anything, and it never shows or logs the update server's
// FTP user or password.
#pragma once

#include "SCA_Types.h"

#include <QString>

class QWidget;
class SPP_Config;
class SPP_ConfigUser;
class SPP_Update;

// 1 after the information was shown; 1 and nothing shown for a null
// record.
int SPP_CheckProductUpdate(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SPP_Update* update);

// The text shown for a record (no credentials in it).
QString SPP_BuildUpdateText(const SPP_Update* update);
