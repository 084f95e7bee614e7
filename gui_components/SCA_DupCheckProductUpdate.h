// Hands the result of a product update query to the GUI platform when it has
// something to present (operation codes 3, 4 and 5).
#pragma once

class QWidget;
class SCA_PelimorInterface;
class SPP_Config;
class SPP_ConfigUser;
class SPP_Update;

// The platform's answer for codes 3, 4 and 5; 1 for every other code, and
// 1 without showing anything for a null record. The client connection plays
// no part and may be null.
int SCA_DupCheckProductUpdate(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SPP_Update* update,
                              SCA_PelimorInterface* client);
