// Edits the inputs of a command: directories, disks, network shares and
// single files, one row each (path and kind).
//
// Inputs are an SCA_List<SCA_ULONG>: item name = path, element = input type
// (0 directory, 1 file). AnalyzeInputs sorts them with the mount table: a
// mount point is a disk; a "//host/share" path or a path on a network mount
// is a share (its host is listed in the scratch object); any other
// directory is a directory; type 1 is a file. Nothing of a file is read.
//
// Construction: parent, product configuration, user configuration,
// configuration object, title and flags (1: no "Add File" button).
#pragma once

#include "SCA_List.h"
#include "SCA_MountTable.h"

#include <QWidget>

#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_InputsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr SCA_ULONG INPUT_DIRECTORY = 0;
    static constexpr SCA_ULONG INPUT_FILE = 1;
    // The kinds AnalyzeInputs tells apart.
    enum Kind { KIND_DISK, KIND_SHARE, KIND_DIRECTORY, KIND_FILE };

    SCA_InputsWidget(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                     const char* title, SCA_ULONG flags);

    // Shows the inputs of the list (not kept); 1, or 0 for a null list.
    int FillWidget(SCA_List<SCA_ULONG>* inputs);
    // Replaces the list's items with the widget's rows; 0 for a null list.
    int UpdateInputs(SCA_List<SCA_ULONG>* inputs);
    // Counts disks, shares, directories and files; adds one field "Server"
    // per distinct share host to servers (when given). 0 when a counter is
    // null.
    int AnalyzeInputs(SCA_ConfigObj* servers, SCA_ULONG* disks, SCA_ULONG* shares, SCA_ULONG* dirs, SCA_ULONG* files);
    // 1 when the widget holds at least one input.
    int HasInputs() const;

    // Adds a row; 0 for an empty path or one already listed with that type.
    int AddInput(const char* path, SCA_ULONG type);
    int RemoveSelected();

    // The mount table is read from this file on every analysis
    // (/proc/self/mountinfo by default; tests give fixtures).
    void SetMountTableFile(const char* file) { m_mountFile = file ? file : ""; }
    // The kind of one input by the given table, and its share host.
    static Kind ClassifyInput(const SCA_MountTable& mounts, const char* path, SCA_ULONG type, std::string* host);

    QTreeWidget* GetTree() const { return m_tree; }

signals:
    void InputsChanged();

private slots:
    void AddDirectory();
    void AddFile();
    void AddShare();

private:
    void UpdateRowKinds();
    static const char* KindIcon(Kind kind);
    static const char* KindText(Kind kind);

    QTreeWidget* m_tree;
    std::string m_mountFile = "/proc/self/mountinfo";
};
