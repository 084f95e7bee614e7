// Keeps a web task page current from the "wtask_status" feed: the status
// text (a download link once the file is written) and the picture.
function scheduleWebTaskUpdate() {
    'use strict';
    var caption = document.getElementById('wtask_status');
    var status = document.getElementById('status_string');
    var image = document.getElementById('status_image');
    if (!caption || !status)
        return;
    var id = caption.getAttribute('wt');

    function apply(root) {
        window.pelimor.setServerTime(root);
        var state = Number(root.getAttribute('status'));
        var link = root.getAttribute('slink') || '';
        var text = root.textContent;
        var shown = status.firstChild && status.firstChild.nodeName === 'A' ? status.firstChild : null;
        if (link) {
            if (!shown || shown.getAttribute('href') !== link) {
                var a = document.createElement('a');
                a.setAttribute('href', link);
                a.textContent = text;
                status.textContent = '';
                status.appendChild(a);
            }
        } else {
            window.pelimor.setText(status, text);
        }
        var src = 'resources/' + (state === 10 || state === 11 ? 'job_active.gif' : 'job_completed.png');
        if (image && image.getAttribute('src') !== src)
            image.setAttribute('src', src);
        return state === 10 || state === 11;
    }

    function update() {
        window.pelimor.getFeed('wtask_status?wt=' + encodeURIComponent(id), function (root) {
            var again = true;
            if (root)
                again = apply(root);
            if (again)
                window.setTimeout(update, window.pelimor.refreshMs);
        });
    }
    window.setTimeout(update, window.pelimor.refreshMs);
}
