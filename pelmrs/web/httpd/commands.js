// Keeps the status page's command table current from the "commands" feed:
// each row's icon, status, duplicates, disk space and errors, and the start
// or stop link of a logged-in page. A change of the command list itself
// (its status number or its count) reloads the page.
function scheduleCommandsUpdate() {
    'use strict';
    var caption = document.getElementById('commands_status');
    var table = document.getElementById('commands_table');
    if (!caption)
        return;
    var listStatus = caption.getAttribute('cstatus');
    var rowCount = table ? table.rows.length : 0;
    var loggedIn = caption.getAttribute('sid') !== 'NA';
    var token = table ? table.getAttribute('data-token') : null;

    function setControl(id, active) {
        var link = document.getElementById('ctrl_' + id);
        if (!loggedIn || !link)
            return;
        var image = link.getElementsByTagName('img')[0];
        var href = active ? 'stop_command?cid=' + id
                          : 'start_command?cid=' + id + (token ? '&token=' + encodeURIComponent(token) : '');
        if (link.getAttribute('href') !== href)
            link.setAttribute('href', href);
        if (image) {
            var title = active ? 'Stop Command' : 'Start Command';
            var src = active ? 'resources/stop_16px.png' : 'resources/start_16px.png';
            if (image.getAttribute('title') !== title)
                image.setAttribute('title', title);
            if (image.getAttribute('src') !== src)
                image.setAttribute('src', src);
        }
    }

    function apply(root) {
        if (root.getAttribute('cstatus') !== listStatus || Number(root.getAttribute('ccount')) !== rowCount) {
            window.location.reload();
            return false;
        }
        window.pelimor.setServerTime(root);
        var commands = root.getElementsByTagName('command');
        for (var i = 0; i < commands.length; i++) {
            var c = commands[i];
            var id = c.getAttribute('id');
            var row = table ? table.querySelector('tr[cid="' + id + '"]') : null;
            if (!row)
                continue;
            var cells = row.cells;
            var state = Number(c.getAttribute('tstatus'));
            var icon = cells[0].getElementsByTagName('img')[0];
            if (icon && icon.getAttribute('src') !== c.getAttribute('icon'))
                icon.setAttribute('src', c.getAttribute('icon'));
            window.pelimor.setText(cells[3], c.textContent);
            window.pelimor.setText(cells[4], c.getAttribute('files'));
            window.pelimor.setText(cells[5], c.getAttribute('space'));
            window.pelimor.setText(cells[6], c.getAttribute('errors'));
            row.setAttribute('data-tstatus', String(state));
            // A command without a task reads as idle (10) but is not active:
            // only a listed task (tid) can be stopped.
            var hasTask = c.getAttribute('tid') !== '4294967295';
            setControl(id, hasTask && window.pelimor.isActiveState(state));
        }
        return true;
    }

    function update() {
        window.pelimor.getFeed('commands', function (root) {
            if (root && !apply(root))
                return;
            window.setTimeout(update, window.pelimor.refreshMs);
        });
    }
    window.setTimeout(update, window.pelimor.refreshMs);
}
