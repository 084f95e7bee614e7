// A status banner: an icon and a line of text whose colours follow a status
// code.
//
// Codes: 0 information, 1 done, 2 working, 3 waiting for the user, 4
// warning, 5 error, 6 stopped, 7 idle or no data; any other code shows as 7.
#pragma once

#include "SCA_Types.h"

#include <QColor>
#include <QFrame>

class QLabel;

class SCA_StatusLabel : public QFrame {
    Q_OBJECT
public:
    explicit SCA_StatusLabel(QWidget* parent);

    void SetStatusString(SCA_ULONG code, const char* text);
    void SetStatusStringEx(SCA_ULONG code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SetFontSize(int pointSize);
    void SetBoldFont(int bold);

    SCA_ULONG GetStatusCode() const { return m_code; }
    // The callers' codes keep their meaning, and some give 4 to normal
    // states as well as to warnings (a search running, jobs active): such a
    // caller names here the look its state is drawn with until the next
    // call (SCA_NONE: the code's own look). It holds across new texts.
    void SetStatusLook(SCA_ULONG look);
    // The look on show: the one set, else the code's.
    SCA_ULONG GetStatusLook() const
    {
        return m_look != SCA_NONE ? (m_look < 8 ? m_look : 7) : (m_code < 8 ? m_code : 7);
    }
    QString GetStatusText() const;
    QLabel* GetTextLabel() const { return m_text; }

    // The image and the text colour of a code (codes above 7 as 7).
    static const char* GetStatusIconName(SCA_ULONG code);
    static QColor GetStatusColor(SCA_ULONG code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowStatus(SCA_ULONG code, const QString& text);
    void UpdateIcon();

    QLabel* m_icon;
    QLabel* m_text;
    SCA_ULONG m_code = 7;
    SCA_ULONG m_look = SCA_NONE;
    // The image on show, so a repeated status does not reload it.
    int m_iconSide = 0;
    SCA_ULONG m_iconCode = SCA_NONE;
};
