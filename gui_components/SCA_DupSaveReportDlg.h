// "Save Duplicate Files Report": where and how the results window saves its
// report. The dialog only collects the file name, the format, the type and,
// in a panel shown on demand, the most sets, the title and compression; it
// remembers the format and type in the user configuration for the next save.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"
#include "tagSPP_REPORT_OPTIONS.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class SCA_CheckBox;
class SCA_DupReport;
class SPP_Config;
class SPP_ConfigUser;

// The advanced options panel.
class SCA_DupSaveReportOptions : public QWidget {
    Q_OBJECT
public:
    explicit SCA_DupSaveReportOptions(QWidget* parent);
    ~SCA_DupSaveReportOptions() override;

    void Fill(const tagSPP_REPORT_OPTIONS& options);
    void ReadBack(tagSPP_REPORT_OPTIONS* options) const;
    // Compression only for HTML, text, CSV and XML of the compact or
    // detailed type.
    void ApplyCompressionRule(SCA_ULONG format, SCA_ULONG type);
    static int IsCompressible(SCA_ULONG format, SCA_ULONG type);

    QSpinBox* GetMaxSets() const { return m_maxSets; }
    QLineEdit* GetTitle() const { return m_title; }
    SCA_CheckBox* GetCompression() const { return m_compression; }

private:
    QGridLayout m_grid;
    QLabel* m_maxSetsLabel;
    QSpinBox* m_maxSets;
    QLabel* m_titleLabel;
    SCA_StoredTextEdit* m_title;
    QLabel* m_compressionLabel;
    SCA_CheckBox* m_compression;
};

class SCA_DupSaveReportDlg : public QDialog {
    Q_OBJECT
public:
    SCA_DupSaveReportDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, int offerDatabase);
    ~SCA_DupSaveReportDlg() override;

    int InitDialog(SCA_DupReport* report);
    // The chosen format, type (5 for the native and database formats) and
    // normalised path. 1.
    int GetData(SCA_ULONG* format, SCA_ULONG* type, char* path, SCA_ULONG size);
    tagSPP_REPORT_OPTIONS* GetReportOptions() { return &m_options; }

    // The extension of a format code; null for a code without one.
    static const char* ExtensionOf(SCA_ULONG format);
    // path with its extension replaced by (or given) ext.
    static std::string WithExtension(const std::string& path, const char* ext);
    // The format whose extension the path ends in (any letter case); -1
    // when it ends in none of them.
    static int FormatOfName(const std::string& path);
    // The file a save writes: the path, and ".zip" after it when the
    // options compress and it does not end in "zip" already.
    static std::string SavedFileOf(const std::string& path, SCA_ULONG format, int compress);

    QLineEdit* GetFileName() const { return m_fileName; }
    QComboBox* GetFormatCombo() const { return m_formatCombo; }
    QComboBox* GetTypeCombo() const { return m_typeCombo; }
    QToolButton* GetBrowseButton() const { return m_browse; }
    QToolButton* GetAdvancedButton() const { return m_advanced; }
    QToolButton* GetSaveButton() const { return m_save; }
    SCA_DupSaveReportOptions* GetOptionsPanel() const { return m_panel; }

public slots:
    void Accept();
    void BrowseFileName();
    void FormatChanged(int index);
    void ModeChanged(int index);
    void AdvancedOptions();
    // A name the user typed chooses the format of its extension.
    void FileNameEdited(const QString& text);

private:
    // Makes the format of the name's extension current, leaving the name
    // as it is.
    void FollowNameExtension();
    // The controls that depend on the format: the name field, the browse
    // button and the compression box.
    void ApplyFormat(SCA_ULONG format);
    // The file a save of the typed name writes, with its format and
    // compression; 0 for a save to no file (the database, a name that is
    // no path).
    int TypedTarget(SCA_ULONG* format, int* compression, std::string* target) const;
    // Gives a typed name with no extension the format's, in the box where
    // the user sees it, as every door that saves a report completes it. A
    // directory's name stays as typed: the replace check refuses it.
    void CompleteTypedName();
    // Refuses (with the reason, focus back in the name) a name whose
    // extension is not the chosen format's.
    int CheckNameExtension();
    // Asks before a save replaces an existing report file; refuses, with a
    // message, a name that holds a directory or a file the save may not
    // replace. 1 to go ahead.
    int ConfirmReplace();
    SCA_ULONG CurrentFormat() const;
    SCA_ULONG CurrentType() const;

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    tagSPP_REPORT_OPTIONS m_options;
    SCA_ULONG m_rows = 0;
    QBoxLayout m_mainLayout{QBoxLayout::TopToBottom};
    QGridLayout* m_grid;
    QLabel* m_formatLabel;
    QComboBox* m_formatCombo;
    QLabel* m_typeLabel;
    QComboBox* m_typeCombo;
    QLabel* m_fileNameLabel;
    QLineEdit* m_fileName;
    QToolButton* m_browse;
    SCA_DupSaveReportOptions* m_panel = nullptr;
    QToolButton* m_advanced;
    QToolButton* m_save;
    QToolButton* m_cancel;
    // The file the browse dialog already asked about replacing.
    std::string m_confirmedFile;
};
