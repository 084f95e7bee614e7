// The category picker: fills the three category levels from the server's
// category feed (plugin_get_categories), one level at a time.
(function () {
    'use strict';

    function select(level) {
        return document.getElementById('category_' + level);
    }

    function clearFrom(level) {
        for (var l = level; l <= 3; l++) {
            var s = select(l);
            if (s)
                while (s.firstChild)
                    s.removeChild(s.firstChild);
        }
    }

    function fill(level, parent) {
        var plugin = document.getElementById('plugin');
        var target = select(level);
        if (!plugin || !target)
            return;
        var url = 'plugin_get_categories?plugin=' + encodeURIComponent(plugin.value) +
                  '&parent=' + encodeURIComponent(parent || '');
        window.pelimor.getFeed(url, function (root) {
            if (!root)
                return;
            var empty = document.createElement('option');
            empty.value = '';
            empty.textContent = '';
            target.appendChild(empty);
            var items = root.getElementsByTagName('category');
            for (var i = 0; i < items.length; i++) {
                var option = document.createElement('option');
                option.value = items[i].getAttribute('id');
                option.textContent = items[i].textContent;
                target.appendChild(option);
            }
        });
    }

    function categoryPluginChanged() {
        clearFrom(1);
        fill(1, '');
    }

    // level: the level to fill (2, 3), 4 for the last one.
    function categoryChanged(level) {
        clearFrom(level);
        var chosen = select(level - 1);
        if (level <= 3 && chosen && chosen.value && chosen.value.charAt(0) === 'g')
            fill(level, chosen.value);
    }

    window.categoryPluginChanged = categoryPluginChanged;
    window.categoryChanged = categoryChanged;

    function start() {
        var plugin = document.getElementById('plugin');
        if (!plugin)
            return;
        plugin.addEventListener('change', categoryPluginChanged);
        for (var l = 1; l <= 3; l++) {
            (function (s) {
                if (s)
                    s.addEventListener('change', function () {
                        categoryChanged(parseInt(s.getAttribute('data-level'), 10));
                    });
            })(select(l));
        }
        categoryPluginChanged();
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
