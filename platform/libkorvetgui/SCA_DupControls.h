// Small pieces the command dialogs share: reading and setting combos by
// their stored values, the separator line, the list views' common set-up
// and the directory choosers.
#pragma once

#include "SCA_Types.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QString;
class QTreeWidget;
class QWidget;
class SCA_ToolButton;

struct SCA_DupControls {
    // The selection style of the dialogs' list views.
    static const char* ListStyleSheet();

    // The current entry's item data as a 32-bit number; 0 when no entry is
    // selected or it carries no data.
    static SCA_ULONG GetComboValue(QComboBox* combo);
    // The current entry's index; 0 when no entry is selected, so a value no
    // entry stands for is never stored as 0xFFFFFFFF.
    static SCA_ULONG GetComboIndex(QComboBox* combo);
    // Selects the entry whose item data equals value; a value no entry
    // carries leaves the combo as it is. The entry's index, or -1.
    static int SelectComboValue(QComboBox* combo, SCA_ULONG value);

    // A stored count for a spin box or a combo index: values above the int
    // range become its top (a spin box then clamps them to its own range)
    // instead of wrapping to a negative number.
    static int ToInt(SCA_ULONG value);

    // A text button of the dialogs' button rows: 24 pixels high, at least
    // minWidth wide.
    static SCA_ToolButton* MakeTextButton(QWidget* parent, const char* text, int minWidth);

    // A sunken horizontal line of that height.
    static QFrame* MakeLine(QWidget* parent, int height);
    // A list view as the dialogs use it: no root decoration, uniform rows,
    // not sorted or expandable, focus on whole rows, fixed sections, two
    // columns (an icon column and a text column).
    static void SetupListView(QTreeWidget* view, const char* title, int iconWidth, int textWidth);

    // Where directory choosers open: the user's home directory, else the
    // root of the file tree.
    static QString GetStartDirectory();
    // Lets the user pick a directory and puts its normal form into edit.
    // 1 when the edit got a directory; 0 when the chooser was cancelled or
    // the path does not fit the edit (it is then left as it was).
    static int ChooseDirectory(QWidget* parent, const char* caption, QLineEdit* edit);
};
