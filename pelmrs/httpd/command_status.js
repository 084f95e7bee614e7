// Keeps a command page current from the "command_status" feed: status,
// total files and space, duplicate files and space, errors and the picture.
function scheduleCommandStatusUpdate() {
    'use strict';
    var table = document.getElementById('command');
    var status = document.getElementById('status');
    if (!table || !status)
        return;
    var id = table.getAttribute('cid');

    function apply(root) {
        window.pelimor.setServerTime(root);
        var rows = status.rows;
        var values = [root.textContent, root.getAttribute('files'), root.getAttribute('space'),
                      root.getAttribute('dfiles'), root.getAttribute('dspace'), root.getAttribute('errors')];
        for (var i = 0; i < values.length && i < rows.length; i++)
            window.pelimor.setText(rows[i].cells[1], values[i]);
        var state = Number(root.getAttribute('tstatus'));
        table.setAttribute('data-tstatus', String(state));
        var picture = table.querySelector('center img');
        var src = window.pelimor.statusPicture(state);
        if (picture && picture.getAttribute('src') !== src)
            picture.setAttribute('src', src);
    }

    function update() {
        window.pelimor.getFeed('command_status?cid=' + encodeURIComponent(id), function (root) {
            if (root)
                apply(root);
            window.setTimeout(update, window.pelimor.refreshMs);
        });
    }
    window.setTimeout(update, window.pelimor.refreshMs);
}
