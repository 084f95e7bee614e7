// The button row every small dialog ends with: a stretch, then the accept
// button (when a text is given) and the reject button, 24 pixels high.
#pragma once

class QBoxLayout;
class QDialog;
class QKeyEvent;
class QWidget;
class SCA_ToolButton;

struct SCA_DialogButtons {
    SCA_ToolButton* accept = nullptr;
    SCA_ToolButton* reject = nullptr;

    // Adds the row to layout; the buttons call the dialog's accept() and
    // reject() unless the caller connects them itself (connectAccept 0).
    // Return and Enter press the accept button (SCA_DefaultKeyFilter).
    static SCA_DialogButtons Add(QDialog* dialog, QBoxLayout* layout, const char* acceptText, const char* rejectText,
                                 int connectAccept = 1);

    // 1 for the key that presses a dialog's default button: Return or Enter
    // without modifiers.
    static int IsDefaultKey(const QKeyEvent* event);

    // A 24-pixel button with a 16-pixel image beside its text.
    static SCA_ToolButton* MakeButton(QWidget* parent, const char* text, const char* icon);
    // A small "..." chooser button; it gets the platform's own look unless
    // the GUI follows a native theme.
    static SCA_ToolButton* MakeChooser(QWidget* parent, const char* toolTip);
    // The platform's own look of the small chooser buttons.
    static const char* ChooserStyleSheet();
};
