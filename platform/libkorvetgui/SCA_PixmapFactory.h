// Small icons for files. The icon is chosen by the file's name alone: the
// factory never opens, reads or even looks up the file, so a FIFO, a device
// or a file on a hung network mount costs nothing.
//
// With file-specific icons on, the name's MIME type picks an icon of its
// kind (text, image, document, archive ...); with it off every file gets
// the plain file icon. Icons come from the resource images, cached.
#pragma once

#include "SCA_PixmapCache.h"

class SCA_Pixmap;
class SPP_Config;

class SCA_PixmapFactory {
public:
    explicit SCA_PixmapFactory(SPP_Config* config);

    int GetFileSpecificIcons() const { return m_fileSpecificIcons; }
    void SetFileSpecificIcons(int on) { m_fileSpecificIcons = on; }

    // The 16-pixel icon for the path; 1 with it in out, 0 for an empty path.
    int CreateFileTypeIconSmall(const char* path, SCA_Pixmap* out);
    // The resource name CreateFileTypeIconSmall would use.
    QString GetIconName(const char* path) const;
    SCA_PixmapCache* GetCache() { return &m_cache; }

private:
    SPP_Config* m_config;
    int m_fileSpecificIcons = 1;
    SCA_PixmapCache m_cache;
};
