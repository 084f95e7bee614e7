// A desktop icon theme on disk that has every icon the client's theme lookup
// can ask for, each one a plain magenta square no shipped image looks like,
// drawn in the sizes given (16 px only by default). While it is current, a
// shipped image with a theme counterpart in one of those sizes showing in a
// window can only come from an icon built around the lookup.
#pragma once

#include "SCA_ThemeIcon.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

class FullIconTheme {
public:
    explicit FullIconTheme(const QList<int>& sizes = {16})
        : m_oldPaths(QIcon::themeSearchPaths()), m_oldName(QIcon::themeName())
    {
        QDir root(m_dir.path());
        QStringList dirs;
        QString sections;
        for (int size : sizes) {
            const QString dir = QString("%1x%1/actions").arg(size);
            root.mkpath("pelmrfull/" + dir);
            dirs << dir;
            sections += QString("[%1]\nSize=%2\nType=Fixed\n\n").arg(dir).arg(size);
        }
        QFile index(root.filePath("pelmrfull/index.theme"));
        if (index.open(QIODevice::WriteOnly))
            index.write(("[Icon Theme]\nName=pelmrfull\nDirectories=" + dirs.join(',') + "\n\n" + sections).toUtf8());
        index.close();
        m_glyph = QImage(16, 16, QImage::Format_ARGB32);
        m_glyph.fill(QColor(255, 0, 255));
        // A themed image drawn the same as one of the product's own cannot
        // tell a bypass from a rightful use, so it is not looked for.
        QList<QImage> own;
        for (QDirIterator it(":/images"); it.hasNext();) {
            const QString resource = it.next();
            if (!resource.endsWith("_16px.png"))
                continue;
            const QImage image = QImage(resource).convertToFormat(QImage::Format_ARGB32);
            const QString name = SCA_ThemeIconName(resource);
            if (name.isEmpty()) {
                own << image;
                continue;
            }
            for (int size : sizes)
                m_glyph.scaled(size, size)
                    .save(root.filePath(QString("pelmrfull/%1x%1/actions/").arg(size) + name + ".png"));
            m_shipped << image;
            m_resources << resource;
        }
        for (qsizetype i = m_shipped.size() - 1; i >= 0; --i)
            if (own.contains(m_shipped[i])) {
                m_shipped.removeAt(i);
                m_resources.removeAt(i);
            }
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName("pelmrfull");
    }

    ~FullIconTheme()
    {
        QIcon::setThemeSearchPaths(m_oldPaths);
        QIcon::setThemeName(m_oldName);
    }

    FullIconTheme(const FullIconTheme&) = delete;
    FullIconTheme& operator=(const FullIconTheme&) = delete;

    static QImage Picture(const QIcon& icon)
    {
        return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    const QImage& Glyph() const { return m_glyph; }
    const QStringList& ThemedResources() const { return m_resources; }

    // Each icon of the menu (and its submenus) that shows a shipped image
    // the theme replaces, named by where it sits.
    void CheckMenu(QMenu* menu, const QString& path)
    {
        for (QAction* a : menu->actions()) {
            Check(a->icon(), path + a->text());
            if (a->menu())
                CheckMenu(a->menu(), path + a->text() + " > ");
        }
    }

    // The buttons (with their menus), list entries and menus of the window.
    void CheckWindow(QWidget* window)
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            Check(b->icon(), "button " + (b->text().isEmpty() ? b->toolTip() : b->text()));
            if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->menu())
                CheckMenu(tool->menu(), "button " + b->text() + " > ");
        }
        for (QComboBox* c : window->findChildren<QComboBox*>())
            for (int i = 0; i < c->count(); ++i)
                Check(c->itemIcon(i), "list entry " + c->itemText(i));
        for (QMenu* m : window->findChildren<QMenu*>())
            CheckMenu(m, "menu " + m->title() + " > ");
    }

    void Check(const QIcon& icon, const QString& where)
    {
        if (icon.isNull())
            return;
        const QImage got = Picture(icon);
        for (qsizetype i = 0; i < m_shipped.size(); ++i)
            if (got == m_shipped[i])
                m_bypasses << where + " shows " + m_resources[i];
    }

    const QStringList& Bypasses() const { return m_bypasses; }

private:
    QTemporaryDir m_dir;
    QStringList m_oldPaths;
    QString m_oldName;
    QImage m_glyph;
    QList<QImage> m_shipped;
    QStringList m_resources;
    QStringList m_bypasses;
};
