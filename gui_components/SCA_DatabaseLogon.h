// What a window connects to the reports database with, from database
// settings as a server sent them: a placeholder stands in for each password
// the server keeps to itself (the password field's, and one inside a data
// source given as a connection string). The user types each for this
// connection only; settings without a placeholder are taken as they stand.
#pragma once

#include <string>

class QWidget;
class SCA_DupConfigUser;

// 1 with the data source and the password to connect with, 0 when the user
// cancelled a question. The caller wipes both (SCA_WipeGuard).
int SCA_DatabaseLogon(QWidget* parent, const SCA_DupConfigUser* user, std::string* source, std::string* password);
