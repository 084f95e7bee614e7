// The options of a user configuration in pages: ports, web server, server
// login, logs, limits, mail, reports database, shortcuts, GUI options,
// advanced options and users. The page mask chooses the pages, one bit each
// in that order (bit 1 ports ... bit 1024 users).
//
// Secrets come from a server as "********" and stay so in their fields;
// UpdateConfig writes a secret only when the user typed one, so an untouched
// placeholder goes back as it came and the server keeps its stored secret.
// Every other text (a name, a directory, an address, a data source) is a
// stored-text field (SCA_StoredTextEdit), and the advanced options and the
// users keep their names' bytes beside the shown form: a dialog accepted
// unchanged gives back every stored byte.
//
// The Users page lists the server's users with their rights. Given a user
// control, it also adds, edits and deletes users: each change goes to the
// server at once, as a web page's does, and the list is read again after
// it, so the configuration the dialog edits holds the server's users.
#pragma once

#include "SCA_Types.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QListWidget;
class QStackedWidget;
class QTreeWidget;
class SCA_ConfigObj;
class QPushButton;
class QTreeWidgetItem;
class SCA_SppUser;
class SCA_SppUserList;
class SPP_Config;
class SPP_ConfigUser;

// What the Users page asks of the server. Each answers 1, or 0 with, when
// it is known, why in *why (the server's reason, shown to the user after
// what failed, as SCA_WithReason shows it). set gets the user as it is to
// be; a password of "********" keeps the stored one.
struct SPP_UserControl {
    std::function<int(SCA_SppUserList* users, std::string* why)> list;
    std::function<int(const char* name, const char* password, SCA_ULONG rights, std::string* why)> add;
    std::function<int(const char* name, SCA_SppUser* user, std::string* why)> set;
    std::function<int(const char* name, std::string* why)> remove;
};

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
    // Lets the Users page change the server's users (before FillDialog).
    void SetUserControl(SPP_UserControl control) { m_userControl = std::move(control); }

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

public slots:
    // Refuses ports the server cannot listen on, saying why; the dialog
    // stays open on the Ports page.
    void accept() override;
    void AddUser();
    void EditUser();
    void DeleteUser();

private:
    QWidget* AddPage(const char* title);
    void BuildUsersPage(QWidget* page);
    // The users list from the configuration; the row of name current (its
    // stored bytes).
    void ShowUsers(const QByteArray& current = QByteArray());
    // Reads the server's users into the configuration and shows them.
    void ReloadUsers(const QByteArray& current);
    // The selected user's name: its stored bytes, empty when none.
    QByteArray SelectedUser() const;
    void Refused(const QString& what, const std::string& why);
    // A text of size bytes (terminator included); a secret is no stored text:
    // it is typed, never shown.
    QLineEdit* AddText(QWidget* page, const char* label, const char* name, const char* value, SCA_ULONG size,
                       bool secret = false);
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
    SCA_ULONG m_userId;
    SPP_UserControl m_userControl;
    QTreeWidget* m_users = nullptr;
    QPushButton* m_addUser = nullptr;
    QPushButton* m_editUser = nullptr;
    QPushButton* m_deleteUser = nullptr;
};
