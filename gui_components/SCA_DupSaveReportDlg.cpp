/*
 * Collects what a report save needs and checks it before the dialog closes; nothing here writes
 * the report itself. The combo boxes carry codes as item data, and the name's extension and the
 * format box are kept in step from both sides: a newly picked format rewrites the name, and a
 * typed or browsed name picks the format. m_options is the lasting copy of the advanced settings,
 * while the panel exists only when shown and is read back when it is hidden or when GetData runs.
 * Accept completes the name, checks its extension and asks about replacing, in that order.
 */
#include "SCA_DupSaveReportDlg.h"

#include "SCA_CatExporter.h"
#include "SCA_CheckBox.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupReport.h"
#include "SCA_GuiText.h"
#include "SCA_GuiTheme.h"
#include "SCA_Path.h"
#include "SCA_PathParts.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_Text.h"
#include "SCA_ThemeIcon.h"
#include "SCA_TimeFormat.h"
#include "SPP_ConfigUser.h"
#include "SPP_Product.h"
#include "SPP_ReportSaveName.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QToolButton>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// One combo row: its label, its icon resource and the code kept as the item's data. The rest of
// the dialog works with the code and not with the row number, so the order of rows affects only
// the display and the default.
struct Format {
    const char* text;
    const char* icon;
    SCA_ULONG code;
};

// The first row is what the box shows when no type is remembered. Types 1 and 5 can be saved
// compressed, type 0 cannot (see IsCompressible).
const Format kTypes[] = {
    {"Compact Duplicate Files Report", ":/images/chart_16px.png", 1},
    {"Detailed Duplicate Files Report", ":/images/reports_16px.png", 5},
    {"Statistics Summary Report", ":/images/select_16px.png", 0},
};

const char* kBrowseStyle =
    "QToolButton { border: 1px solid #88A4B8; border-radius: 2px; background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0.0 #f8fdff, stop: 0.5 #d8dddf, stop: 0.7 #d8dddf, stop: 1.0 #f8fdff); } "
    "QToolButton:hover { background-color: #f4f8fd; } QToolButton:disabled { background-color: #d0d0d0; border: "
    "1px solid #a0a0a0; }";

// The user's directory, else the root.
std::string StartDir()
{
    char dir[4096];
    if (SCA_GetUserDir(dir, sizeof(dir)) || SCA_GetSystemDisk(dir, sizeof(dir)))
        return dir;
    // Neither call gave a directory. Returning a usable path here spares both callers a failure
    // case.
    return "/";
}

void AddItem(QComboBox* combo, const Format& f)
{
    // The code goes in as a 64-bit value because FindCode, CurrentFormat and CurrentType read it
    // back with toULongLong.
    combo->addItem(SCA_ThemeIcon(f.icon), QString::fromUtf8(f.text), QVariant::fromValue<qulonglong>(f.code));
}

void AddItem(QComboBox* combo, const tagSPP_REPORT_FORMAT& f)
{
    // The temporary only borrows the row's text and icon pointers; the other overload turns both
    // into Qt objects before the temporary goes away.
    AddItem(combo, Format{f.formatText, f.icon, f.code});
}

// Returns the row of the first item with this code. The callers take -1 as "leave the box as it
// is", for example when the remembered format is the database and this caller does not offer it.
int FindCode(QComboBox* combo, SCA_ULONG code)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, Qt::UserRole).toULongLong() == code)
            return i;
    return -1;
}

QToolButton* RowButton(QWidget* parent, const char* text, const char* icon, int minWidth)
{
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setMinimumWidth(minWidth);
    b->setFixedHeight(24);
    // Without an icon the button keeps the tool button's default style, as Cancel does.
    if (icon) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(16, 16));
        b->setIcon(SCA_ThemeIcon(icon));
    }
    return b;
}

} // namespace

// --- The options panel. ---------------------------------------------------

SCA_DupSaveReportOptions::SCA_DupSaveReportOptions(QWidget* parent) : QWidget(parent), m_grid(this)
{
    m_grid.setContentsMargins(0, 0, 0, 0);
    m_maxSetsLabel = new QLabel("Maximum Sets:", this);
    m_maxSetsLabel->setFixedHeight(24);
    m_maxSets = new QSpinBox(this);
    m_maxSets->setFixedHeight(24);
    // The range has to come before the value: a new spin box stops at 99, so setting 10000 first
    // would leave 99.
    m_maxSets->setRange(0, 1000000);
    m_maxSets->setValue(10000);
    m_maxSets->setSuffix(" Duplicate Files Sets");
    m_titleLabel = new QLabel("Report Title", this);
    m_titleLabel->setFixedSize(100, 24);
    // The report's title in the one shown form: one left as shown keeps
    // its bytes whole.
    m_title = new SCA_StoredTextEdit(this, sizeof(tagSPP_REPORT_OPTIONS::title), 130);
    m_title->setFixedHeight(24);
    m_title->setText("Pelimor Duplicate Files Report");
    m_compressionLabel = new QLabel("Compression:", this);
    m_compressionLabel->setFixedHeight(24);
    m_compression = new SCA_CheckBox("Save Compressed Report File", this);
    m_compression->setFixedHeight(24);
    m_grid.addWidget(m_maxSetsLabel, 0, 0);
    m_grid.addWidget(m_maxSets, 0, 1);
    m_grid.addWidget(m_titleLabel, 1, 0);
    m_grid.addWidget(m_title, 1, 1);
    m_grid.addWidget(m_compressionLabel, 2, 0);
    m_grid.addWidget(m_compression, 2, 1);
}

SCA_DupSaveReportOptions::~SCA_DupSaveReportOptions() = default;

int SCA_DupSaveReportOptions::IsCompressible(SCA_ULONG format, SCA_ULONG type)
{
    // JSON is compressible (pelimor's -compress zips it) but this dialog
    // writes it plain.
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(format);
    // Both the type and the format must allow it. Type 0 is refused for every format, and JSON is
    // refused even where its table row says compressible.
    return (type == 5 || type == 1) && row && row->compressible && format != SPP_REPORT_JSON;
}

void SCA_DupSaveReportOptions::ApplyCompressionRule(SCA_ULONG format, SCA_ULONG type)
{
    m_compression->setEnabled(IsCompressible(format, type));
}

void SCA_DupSaveReportOptions::Fill(const tagSPP_REPORT_OPTIONS& options)
{
    // Capped before the cast: a stored 2500000 shows as 1000000, and a count too big for an int
    // cannot turn negative and end up as 0 in the box.
    m_maxSets->setValue(static_cast<int>(options.maxSets > 1000000 ? 1000000 : options.maxSets));
    m_title->SetStored(options.title);
    m_compression->setChecked(options.compression != 0);
}

void SCA_DupSaveReportOptions::ReadBack(tagSPP_REPORT_OPTIONS* options) const
{
    options->maxSets = static_cast<SCA_ULONG>(m_maxSets->value());
    // An empty field leaves the record's title as it was, so clearing the box does not clear the
    // title.
    if (!m_title->text().isEmpty()) {
        // The field's bytes fit the record: its validator counts them.
        const std::string title = m_title->GetStored();
        SCA_StrnCpy(options->title, title.c_str(), sizeof(options->title));
    }
    // A ticked box that is greyed out counts as off. Tick it for a detailed HTML report, switch to
    // the statistics type and this gives 0; switch back and the tick, which was kept, gives 1
    // again.
    options->compression = m_compression->isEnabled() && m_compression->isChecked() ? 1 : 0;
}

// --- The dialog. ----------------------------------------------------------

SCA_DupSaveReportDlg::SCA_DupSaveReportDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, int offerDatabase)
    : QDialog(parent), m_config(config), m_user(user)
{
    // InitDialog leaves the title alone when it has no report, so the record must start as zeros
    // for the title to be an empty string.
    std::memset(&m_options, 0, sizeof(m_options));
    setModal(true);
    setWindowTitle("Save Duplicate Files Report");
    setLayout(&m_mainLayout);
    m_grid = new QGridLayout;
    m_mainLayout.addLayout(m_grid);

    m_fileNameLabel = new QLabel("File Name:", this);
    m_fileNameLabel->setFixedSize(100, 24);
    m_fileName = new QLineEdit(this);
    m_fileName->setFixedHeight(24);
    m_fileName->setMaxLength(2048);
    char when[260];
    // If the time cannot be had, the name is proposed without it.
    if (!SCA_GetDateTimeStringEx(when, sizeof(when), "-", nullptr))
        when[0] = 0;
    std::string dir = StartDir();
    // The root already ends in a slash; a user directory may not. The test keeps "/" from becoming
    // "//".
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    // The ".html" only gives the name an extension to replace: FormatChanged, called at the end of
    // the constructor, puts in the one of the format shown.
    m_fileName->setText(QString::fromUtf8((dir + "Duplicate Files Report " + when + ".html").c_str()));
    m_browse = new QToolButton(this);
    m_browse->setText("...");
    m_browse->setFixedSize(24, 24);
    m_browse->setToolTip("Browse Report File Name");
    if (!SCA_IsGuiThemed())
        m_browse->setStyleSheet(kBrowseStyle);
    connect(m_browse, &QToolButton::clicked, this, &SCA_DupSaveReportDlg::BrowseFileName);
    m_grid->addWidget(m_fileNameLabel, 0, 0);
    m_grid->addWidget(m_fileName, 0, 1);
    m_grid->addWidget(m_browse, 0, 2);

    m_formatLabel = new QLabel("Report Format:", this);
    m_formatLabel->setFixedHeight(24);
    m_formatCombo = new QComboBox(this);
    m_formatCombo->setFixedHeight(24);
    m_formatCombo->setMaxVisibleItems(20);
    // "SQL Database", the format without a file, only where the caller offers it.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SAVE_DIALOG))
        if (f->file || offerDatabase)
            AddItem(m_formatCombo, *f);
    m_grid->addWidget(m_formatLabel, 1, 0);
    m_grid->addWidget(m_formatCombo, 1, 1, 1, 2);

    m_typeLabel = new QLabel("Report Type:", this);
    m_typeLabel->setFixedHeight(24);
    m_typeCombo = new QComboBox(this);
    m_typeCombo->setFixedHeight(24);
    for (const Format& t : kTypes)
        AddItem(m_typeCombo, t);
    m_grid->addWidget(m_typeLabel, 2, 0);
    m_grid->addWidget(m_typeCombo, 2, 1, 1, 2);
    // Grid rows 0 to 2 are taken; the options panel goes into row 3 when it is opened.
    m_rows = 3;
    // Connected only after both boxes are filled, since adding the first item changes the current
    // index and would run the slots on a half-built dialog.
    connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &SCA_DupSaveReportDlg::FormatChanged);
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &SCA_DupSaveReportDlg::ModeChanged);

    auto* line = new QFrame(this);
    line->setFrameStyle(52);
    line->setFixedHeight(14);
    m_mainLayout.addWidget(line);
    auto* buttons = new QHBoxLayout;
    m_advanced = RowButton(this, "Show Advanced Options", ":/images/arrow_down_16px.png", 150);
    m_save = RowButton(this, "Save", ":/images/save_16px.png", 60);
    m_cancel = RowButton(this, "Cancel", nullptr, 60);
    connect(m_advanced, &QToolButton::clicked, this, &SCA_DupSaveReportDlg::AdvancedOptions);
    connect(m_save, &QToolButton::clicked, this, &SCA_DupSaveReportDlg::Accept);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    new SCA_DefaultKeyFilter(this, m_save);
    buttons->addWidget(m_advanced);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    m_mainLayout.addLayout(buttons);

    if (m_user) {
        const int lastFormat = m_user->GetLastSaveFormat();
        // A negative value means there is nothing to restore. It is caught before the cast, which
        // would make a huge code of it.
        int index = lastFormat < 0 ? -1 : FindCode(m_formatCombo, static_cast<SCA_ULONG>(lastFormat));
        if (index >= 0) {
            // Blocked because FormatChanged is called once below whether or not a format was
            // restored.
            const QSignalBlocker block(m_formatCombo);
            m_formatCombo->setCurrentIndex(index);
        }
        const int lastType = m_user->GetLastSaveType();
        index = lastType < 0 ? -1 : FindCode(m_typeCombo, static_cast<SCA_ULONG>(lastType));
        if (index >= 0) {
            const QSignalBlocker block(m_typeCombo);
            m_typeCombo->setCurrentIndex(index);
            // The signal was blocked, so the slot is called by hand. The panel does not exist yet,
            // so there is no compression box to adjust at this point.
            ModeChanged(index);
        }
    }
    // The proposed name carries the extension of the format shown, the
    // remembered one or the first.
    FormatChanged(m_formatCombo->currentIndex());
    // textEdited fires for the user's typing and not for setText, so the names this class writes
    // into the field do not come back as edits.
    connect(m_fileName, &QLineEdit::textEdited, this, &SCA_DupSaveReportDlg::FileNameEdited);
    m_save->setFocus();
    // The height without the options panel; AdvancedOptions switches between this one and 246.
    setFixedSize(380, 158);
}

SCA_DupSaveReportDlg::~SCA_DupSaveReportDlg() = default;

SCA_ULONG SCA_DupSaveReportDlg::CurrentFormat() const
{
    return static_cast<SCA_ULONG>(m_formatCombo->currentData(Qt::UserRole).toULongLong());
}

SCA_ULONG SCA_DupSaveReportDlg::CurrentType() const
{
    return static_cast<SCA_ULONG>(m_typeCombo->currentData(Qt::UserRole).toULongLong());
}

const char* SCA_DupSaveReportDlg::ExtensionOf(SCA_ULONG format)
{
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(format);
    return row ? row->extension : nullptr;
}

// ext comes without its dot. "/a/report.txt" with "html" has its name at 3 and the dot at 9,
// giving "/a/report.html". In "/a.b/report" the dot at 2 lies before the name at 5, so it belongs
// to the directory and the result is "/a.b/report.html".
std::string SCA_DupSaveReportDlg::WithExtension(const std::string& path, const char* ext)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot that leads the name (".profile") starts no extension.
    if (dot != std::string::npos && dot > base)
        return path.substr(0, dot + 1) + ext;
    std::string out = path;
    // A dot is added unless the name is a lone one: "/a/.profile" becomes "/a/.profile.html",
    // while "/a/." becomes "/a/.html" with no second dot.
    if (out.empty() || out.back() != '.')
        out += '.';
    return out + ext;
}

int SCA_DupSaveReportDlg::FormatOfName(const std::string& path)
{
    // Searches only the formats of the save dialog, so an extension known elsewhere but not
    // offered here gives -1.
    const tagSPP_REPORT_FORMAT* f = SPP_FindReportFormatOfSaveName(SPP_DOOR_SAVE_DIALOG, path.c_str());
    return f ? static_cast<int>(f->code) : -1;
}

std::string SCA_DupSaveReportDlg::SavedFileOf(const std::string& path, SCA_ULONG format, int compress)
{
    // A plain save keeps its path. With a zipped one, "/a/r.html" turns into "/a/r.html.zip",
    // while a name already ending as a zip report is not given a second ending.
    if (!SPP_IsZippedReportSave(format, compress, path.c_str()) || SPP_IsZipReportName(path.c_str()))
        return path;
    return path + ".zip";
}

// Sets the starting values of the advanced options. It belongs before the dialog is shown: the
// panel copies m_options when it opens and writes its own values back later, over whatever was set
// in between.
int SCA_DupSaveReportDlg::InitDialog(SCA_DupReport* report)
{
    if (report)
        SCA_StrnCpy(m_options.title, report->GetReportTitle(), sizeof(m_options.title));
    m_options.maxSets = 10000;
    m_options.compression = 0;
    return 1;
}

void SCA_DupSaveReportDlg::FormatChanged(int)
{
    const SCA_ULONG format = CurrentFormat();
    if (m_fileName->text().isEmpty())
        return;
    const char* ext = ExtensionOf(format);
    if (!ext) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSaveReportDlg::FormatChanged: unsupported report fromat - " SCA_FMT_UL,
                   format);
        return;
    }
    const QByteArray text = m_fileName->text().toUtf8();
    // The view points into text's bytes, so text must be a named variable that outlives the call.
    std::string path = SCA_NormalizePath(std::string_view(text.constData(), text.size()), 1);
    m_fileName->setText(QString::fromUtf8(WithExtension(path, ext).c_str()));
    // Comes after the name is rewritten and covers the enabled state of the controls, which the
    // name does not affect.
    ApplyFormat(format);
}

void SCA_DupSaveReportDlg::ApplyFormat(SCA_ULONG format)
{
    // A database save has no file, so there is no name to type or browse for.
    m_fileName->setEnabled(format != SPP_REPORT_SQL);
    m_browse->setEnabled(format != SPP_REPORT_SQL);
    if (m_panel)
        m_panel->ApplyCompressionRule(format, CurrentType());
}

void SCA_DupSaveReportDlg::FileNameEdited(const QString&)
{
    FollowNameExtension();
}

void SCA_DupSaveReportDlg::FollowNameExtension()
{
    // While an extension is still being typed it usually matches no format. The result is then -1
    // and the current format stays.
    const int format = FormatOfName(m_fileName->text().toStdString());
    const int index = format < 0 ? -1 : FindCode(m_formatCombo, static_cast<SCA_ULONG>(format));
    if (index < 0 || index == m_formatCombo->currentIndex())
        return;
    {
        // The name already ends in the format's extension: it stays as
        // typed, with the cursor where the user left it.
        const QSignalBlocker block(m_formatCombo);
        m_formatCombo->setCurrentIndex(index);
    }
    // With the signal blocked FormatChanged does not run, so the controls are brought in line
    // here.
    ApplyFormat(static_cast<SCA_ULONG>(format));
}

// CheckNameExtension and ConfirmReplace both start from this, so they judge the same file. format
// is set in every case; compression and target only when 1 is returned.
int SCA_DupSaveReportDlg::TypedTarget(SCA_ULONG* format, int* compression, std::string* target) const
{
    *format = CurrentFormat();
    if (*format == SPP_REPORT_SQL)
        return 0;
    char path[4096];
    const QByteArray text = m_fileName->text().toUtf8();
    if (!SCA_NormalizePath(text.constData(), path, sizeof(path), 1))
        return 0;
    // Works on a copy: an open panel may hold newer values than m_options, and this const query
    // must not store them.
    tagSPP_REPORT_OPTIONS options = m_options;
    if (m_panel)
        m_panel->ReadBack(&options);
    *compression = options.compression;
    *target = SavedFileOf(path, *format, options.compression);
    return 1;
}

void SCA_DupSaveReportDlg::CompleteTypedName()
{
    const SCA_ULONG format = CurrentFormat();
    if (format == SPP_REPORT_SQL)
        return;
    const QByteArray text = m_fileName->text().toUtf8();
    const std::string typed(text.constData(), static_cast<std::size_t>(text.size()));
    // The normalised path serves only to look at the disk. The name is completed from the typed
    // text, so the box keeps the user's own way of writing it.
    const std::string path = SCA_NormalizePath(std::string_view(typed), 1);
    struct stat st;
    // stat follows links, so a link to a directory counts as a directory here and gets no
    // extension.
    if (path.empty() || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return;
    const std::string completed = SPP_CompleteReportSaveName(format, typed.c_str());
    // Written only when it differs, as setText moves the cursor to the end.
    if (completed != typed)
        m_fileName->setText(QString::fromUtf8(completed.c_str()));
}

int SCA_DupSaveReportDlg::CheckNameExtension()
{
    SCA_ULONG format = 0;
    int compression = 0;
    std::string target;
    // No file will be written, so there is no name to object to.
    if (!TypedTarget(&format, &compression, &target))
        return 1;
    // A file already there is the replace check's, which names it; a name
    // without an extension, or too long to save, is the save's, which
    // refuses what it cannot write.
    struct stat there;
    const std::size_t slash = target.rfind('/');
    const std::size_t dot = target.rfind('.');
    // The dot must come after the first character of the file name. "/a/b.csv" has an extension,
    // "/a/.csv" has none because its dot directly follows the slash.
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    // lstat looks at the link itself, so a link whose target is gone still counts as an existing
    // file and is left to ConfirmReplace.
    if (::lstat(target.c_str(), &there) == 0 || target.size() > SCA_CatExporter::MAX_PATH_BYTES || !extension)
        return 1;
    std::string reason;
    // Checked against the file that will be written, with ".zip" included, and not against the
    // typed name.
    if (SPP_CheckReportSaveName(format, SPP_IsZippedReportSave(format, compression, target.c_str()), target.c_str(),
                                &reason))
        return 1;
    SCA_Prompt::Warning(this, "Message",
                        QString("The report is not saved as \"%1\": %2.")
                            .arg(SCA_ToShownQString(target.c_str()), QString::fromStdString(reason)));
    m_fileName->setFocus();
    return 0;
}

int SCA_DupSaveReportDlg::ConfirmReplace()
{
    SCA_ULONG format = 0;
    int compression = 0;
    std::string target;
    if (!TypedTarget(&format, &compression, &target))
        return 1;
    struct stat st;
    // Nothing by that name, so nothing to replace.
    if (::lstat(target.c_str(), &st) != 0)
        return 1;
    const QString shown = SCA_ToShownQString(target.c_str());
    // The writer replaces only a report file of the format: anything else
    // in its place is refused here, where another name can be typed, and
    // never offered for replacing.
    const char* refusal = nullptr;
    if (S_ISDIR(st.st_mode))
        refusal = "\"%1\" is a directory.\nEnter the name of a file to save the report to.";
    else if (!SPP_MayReplaceReportFile(format, SPP_IsZippedReportSave(format, compression, target.c_str()),
                                       target.c_str(), nullptr))
        refusal = "The file \"%1\" is not a report of this format and is not replaced.\nEnter another file name.";
    if (refusal) {
        SCA_Prompt::Warning(this, "Message", QString(refusal).arg(shown));
        m_fileName->setFocus();
        return 0;
    }
    // Comes after the refusals, so a yes given in the file dialog does not get past them. The
    // whole target is compared: a yes for "/a/r.html" does not cover "/a/r.html.zip", and with
    // compression on the question is asked again.
    if (target == m_confirmedFile)
        return 1;
    const QString question = QString("The file \"%1\" already exists.\nDo you want to replace it?").arg(shown);
    return SCA_Prompt::Question(this, "Confirm Save", question) == QMessageBox::Yes ? 1 : 0;
}

void SCA_DupSaveReportDlg::ModeChanged(int)
{
    if (m_panel)
        m_panel->ApplyCompressionRule(CurrentFormat(), CurrentType());
}

void SCA_DupSaveReportDlg::BrowseFileName()
{
    const SCA_ULONG format = CurrentFormat();
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_SAVE_DIALOG, format);
    // A format without a file has no caption or filter to open the file dialog with.
    if (!row || !row->file) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSaveReportDlg::BrowseFileName: unsupported report fromat - %ld",
                   static_cast<long>(format));
        return;
    }
    const QString answer = QFileDialog::getSaveFileName(this, row->saveCaption, QString::fromUtf8(StartDir().c_str()),
                                                        row->filter, nullptr, QFileDialog::DontUseNativeDialog);
    if (answer.isEmpty())
        return;
    const QByteArray text = answer.toUtf8();
    // The box gets the path normalised with flag 0. The confirmed copy below uses flag 1, as
    // TypedTarget does, so that ConfirmReplace can compare the two as strings.
    const std::string chosen = SCA_NormalizePath(std::string_view(text.constData(), text.size()), 0);
    m_fileName->setText(QString::fromUtf8(chosen.c_str()));
    // The file dialog asked about replacing this very name.
    m_confirmedFile = SCA_NormalizePath(std::string_view(text.constData(), text.size()), 1);
    // setText sends no textEdited, so the format is matched to the chosen name by hand.
    FollowNameExtension();
}

void SCA_DupSaveReportDlg::AdvancedOptions()
{
    // m_panel doubles as the shown state: null means hidden, and the other methods then use
    // m_options alone.
    if (!m_panel) {
        m_panel = new SCA_DupSaveReportOptions(this);
        m_grid->addWidget(m_panel, static_cast<int>(m_rows), 0, 2, 3);
        setFixedSize(380, 246);
        m_advanced->setText("Hide Advanced Options");
        m_advanced->setIcon(SCA_ThemeIcon(":/images/arrow_up_16px.png"));
        m_panel->Fill(m_options);
        m_panel->ApplyCompressionRule(CurrentFormat(), CurrentType());
        return;
    }
    // Must come before the delete, or the edits in the panel would be lost.
    m_panel->ReadBack(&m_options);
    delete m_panel;
    m_panel = nullptr;
    m_advanced->setText("Show Advanced Options");
    m_advanced->setIcon(SCA_ThemeIcon(":/images/arrow_down_16px.png"));
    setFixedSize(380, 158);
}

void SCA_DupSaveReportDlg::Accept()
{
    // Refused before anything else, while the text can still be corrected in the open dialog.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    const SCA_ULONG format = CurrentFormat();
    if (!m_fileName->text().isEmpty() || format == SPP_REPORT_SQL) {
        // The order matters. Completing may change the name in the box, and the two checks read it
        // from there. A database save passes all three without a name.
        CompleteTypedName();
        if (!CheckNameExtension() || !ConfirmReplace())
            return;
        // Remembered only once the save goes ahead. The type is the one in the box and not the 5
        // that GetData may report, so the user's choice survives a native or database save.
        if (m_user) {
            m_user->SetLastSaveFormat(static_cast<int>(format));
            m_user->SetLastSaveType(static_cast<int>(CurrentType()));
        }
        accept();
        return;
    }
    SCA_Prompt::Warning(this, "Message", "Please, specify a report file name.");
}

// Besides filling the arguments this brings m_options up to date from an open panel, so call it
// before relying on GetReportOptions.
int SCA_DupSaveReportDlg::GetData(SCA_ULONG* format, SCA_ULONG* type, char* path, SCA_ULONG size)
{
    *format = CurrentFormat();
    *type = *format == SPP_REPORT_BKR || *format == SPP_REPORT_SQL ? 5 : CurrentType();
    const QByteArray text = m_fileName->text().toUtf8();
    // A path that cannot be normalised comes back as an empty string; with size 0 there is no byte
    // to write to.
    if (!SCA_NormalizePath(text.constData(), path, size, 1) && size)
        path[0] = 0;
    if (m_panel)
        m_panel->ReadBack(&m_options);
    return 1;
}
