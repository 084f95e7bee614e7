// The options of a user configuration in pages: ports, web server, server
// login, logs, limits, mail, reports database, shortcuts, GUI options,
// advanced options and users. The page mask chooses the pages, one bit each
// in that order (bit 1 ports ... bit 1024 users).
//
// Secrets come from a server as "********" and stay so in their fields;
// UpdateConfig writes a secret only when the user typed one, so an untouched
// placeholder goes back as it came and the server keeps its stored secret.
#pragma once

#include "SCA_Types.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QListWidget;
class QStackedWidget;
class QTreeWidget;
class SCA_ConfigObj;
class SPP_Config;
class SPP_ConfigUser;

// Page bits of the mask.
constexpr SCA_ULONG SPP_OPTIONS_PORTS = 0x1;
constexpr SCA_ULONG SPP_OPTIONS_WEB = 0x2;
constexpr SCA_ULONG SPP_OPTIONS_LOGIN = 0x4;
constexpr SCA_ULONG SPP_OPTIONS_LOGS = 0x8;
constexpr SCA_ULONG SPP_OPTIONS_LIMITS = 0x10;
constexpr SCA_ULONG SPP_OPTIONS_MAIL = 0x20;
constexpr SCA_ULONG SPP_OPTIONS_DATABASE = 0x40;
constexpr SCA_ULONG SPP_OPTIONS_SHORTCUTS = 0x80;
constexpr SCA_ULONG SPP_OPTIONS_GUI = 0x100;
constexpr SCA_ULONG SPP_OPTIONS_ADVANCED = 0x200;
constexpr SCA_ULONG SPP_OPTIONS_USERS = 0x400;

class SPP_OptionsDlg : public QDialog {
    Q_OBJECT
public:
    SPP_OptionsDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* params,
                   SCA_ULONG pageMask, SCA_ULONG userId);

    // Builds the pages of the mask from the configuration. 1.
    int FillDialog();
    // Writes the fields back into the configuration. 1.
    int UpdateConfig();

    // The pages shown, listed on the left in mask order.
    int GetPageCount() const;
    QString GetPageTitle(int index) const;
    void SetCurrentPage(int index);
    // The page titled so, or null when the mask left it out.
    QWidget* FindPage(const QString& title) const;
    // A field by its object name ("ControlPort", "EnableWebServer",
    // "LoginUserName", "LoginPassword", "EmailPassword", "OdbcPassword" ...).
    template <class W>
    W* Field(const char* name) const
    {
        return findChild<W*>(name);
    }

private:
    QWidget* AddPage(const char* title);
    QLineEdit* AddText(QWidget* page, const char* label, const char* name, const char* value, bool secret = false);
    QSpinBox* AddNumber(QWidget* page, const char* label, const char* name, SCA_ULONG value, SCA_ULONG max);
    QCheckBox* AddSwitch(QWidget* page, const char* label, const char* name, int value);
    int Number(const char* name, SCA_ULONG* value) const;
    int Switch(const char* name, int* value) const;
    int Text(const char* name, char* buffer, SCA_ULONG size) const;
    // A secret only when typed.
    void Secret(const char* name, void (SPP_ConfigUser::*set)(const char*));

    SPP_ConfigUser* m_user;
    SCA_ULONG m_mask;
    QListWidget* m_list;
    QStackedWidget* m_pages;
    QTreeWidget* m_advanced = nullptr;
};
