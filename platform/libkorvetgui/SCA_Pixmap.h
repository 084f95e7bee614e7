// An image the icon factory hands out; the caller converts it to a QPixmap.
#pragma once

#include <QPixmap>

class SCA_Pixmap {
public:
    const QPixmap& GetPixmap() const { return m_pixmap; }
    void SetPixmap(const QPixmap& pixmap) { m_pixmap = pixmap; }
    bool IsNull() const { return m_pixmap.isNull(); }
    operator QPixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
};
