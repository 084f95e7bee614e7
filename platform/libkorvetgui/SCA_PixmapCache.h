// Images by resource name, each loaded once. GUI thread only.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class SCA_PixmapCache {
public:
    // The image of that resource name (":/images/..."); a null pixmap when
    // there is none.
    QPixmap Get(const QString& name);
    int GetCount() const { return m_pixmaps.size(); }
    void Clear() { m_pixmaps.clear(); }

private:
    QHash<QString, QPixmap> m_pixmaps;
};
