// The options of a network scan: how the results are shown (the shares, or
// the servers and NAS devices), whether disk space is measured, the host
// names to ask besides the network's browse list, and the scan's login. The
// host names and the user name show in the one shown form and read back to
// their bytes; a form accepted unchanged keeps them as they were.
// The password field is masked; the password is kept sealed in the profile.
#pragma once

#include "SCA_Object.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class SPP_ConfigUser;

class SCA_NetEnumModeDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    explicit SCA_NetEnumModeDlg(QWidget* parent);
    ~SCA_NetEnumModeDlg() override;

    // view: 0 the shares, other values the servers; mode: 0 shares and
    // sizes, 1 shares only.
    void FillDialog(SCA_ULONG view, SCA_ULONG mode);
    void GetData(SCA_ULONG* view, SCA_ULONG* mode) const;
    // The host names and the login of the profile, in and out.
    void FillProfile(const SPP_ConfigUser* user);
    void SaveProfile(SPP_ConfigUser* user) const;

    QComboBox* GetViewBox() const { return m_view; }
    QComboBox* GetModeBox() const { return m_mode; }
    SCA_StoredTextEdit* GetHostsEdit() const { return m_hosts; }
    SCA_StoredTextEdit* GetUserEdit() const { return m_userName; }
    QLineEdit* GetPasswordEdit() const { return m_password; }

public slots:
    // A host list or a user name longer than its room is refused with a
    // word.
    void accept() override;

private:
    QComboBox* m_view = nullptr;
    QComboBox* m_mode = nullptr;
    SCA_StoredTextEdit* m_hosts = nullptr;
    SCA_StoredTextEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
};
