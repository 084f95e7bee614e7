// The one script every page loads: it gives the pages their behaviour
// through data attributes, since the pages' Content-Security-Policy allows
// no inline script.
//   data-location="url"  a click goes to the url (relative to the page)
//   data-back            a click goes one step back in the history (a link
//                        with nowhere to go back to follows its address)
//   data-submit-mode="n" a click (a change, for a select or check box) sets
//                        the form's submit_mode field to n and posts the form
//   <body data-onload="name">  calls the refresh function of that name once
//                        the page has loaded (only the names listed below)
(function () {
    'use strict';

    var onloadFunctions = ['scheduleCommandsUpdate', 'scheduleCommandStatusUpdate', 'scheduleTaskStatusUpdate',
                           'scheduleJobsUpdate', 'scheduleWebTaskUpdate',
                           'actionTypeChanged', 'updatePieChart', 'updateHistoryChart'];

    function bind(root) {
        var i, nodes = root.querySelectorAll('[data-location]');
        for (i = 0; i < nodes.length; i++) {
            nodes[i].addEventListener('click', function (event) {
                event.preventDefault();
                window.location.href = this.getAttribute('data-location');
            });
        }
        nodes = root.querySelectorAll('[data-submit-mode]');
        for (i = 0; i < nodes.length; i++) {
            var onChange = nodes[i].tagName === 'SELECT' || nodes[i].type === 'checkbox';
            nodes[i].addEventListener(onChange ? 'change' : 'click', function (event) {
                var form = this.form;
                if (!form || !form.elements.submit_mode)
                    return;
                if (this.tagName !== 'SELECT' && this.type !== 'checkbox')
                    event.preventDefault();
                form.elements.submit_mode.value = this.getAttribute('data-submit-mode');
                form.submit();
            });
        }
        nodes = root.querySelectorAll('[data-back]');
        for (i = 0; i < nodes.length; i++) {
            nodes[i].addEventListener('click', function (event) {
                // A page opened on its own has no step back: a link then
                // follows its own address.
                if (window.history.length <= 1 && this.hasAttribute('href'))
                    return;
                event.preventDefault();
                window.history.go(-1);
            });
        }
    }

    function start() {
        bind(document);
        var name = document.body.getAttribute('data-onload');
        if (name && onloadFunctions.indexOf(name) >= 0 && typeof window[name] === 'function')
            window[name]();
    }

    var ended = false;

    // Helpers the refresh scripts share.
    window.pelimor = {
        // Fetches an XML feed of this server; calls done(document element)
        // or done(null) when it gave no usable answer. A feed refused to the
        // page (401, 403: its session has ended, here or in another tab)
        // ends the page instead: done is not called, so the refresh stops,
        // and the page says so.
        getFeed: function (url, done) {
            if (ended)
                return;
            var request = new XMLHttpRequest();
            request.open('GET', url, true);
            request.onreadystatechange = function () {
                if (request.readyState !== 4)
                    return;
                if (request.status === 401 || request.status === 403) {
                    window.pelimor.sessionEnded();
                    return;
                }
                var root = null;
                if (request.status === 200 && request.responseXML && request.responseXML.documentElement &&
                    request.responseXML.documentElement.nodeName !== 'parsererror')
                    root = request.responseXML.documentElement;
                done(root);
            };
            request.send(null);
        },
        // Puts the page's content away (what it showed was for the session)
        // and says that the session has ended, with the way to log in.
        sessionEnded: function () {
            if (ended)
                return;
            ended = true;
            var menu = document.querySelector('#header .header_menu');
            if (menu)
                menu.textContent = '';
            var content = document.getElementById('content');
            if (!content)
                return;
            content.textContent = '';
            var box = document.createElement('div');
            box.className = 'error_message';
            box.id = 'session_ended';
            box.style.marginTop = '100px';
            var text = document.createElement('p');
            text.textContent = 'Your session has ended.';
            box.appendChild(text);
            var toolbar = document.createElement('div');
            toolbar.className = 'toolbar way_back';
            var login = document.createElement('a');
            login.href = '/login';
            login.textContent = 'Login';
            toolbar.appendChild(login);
            content.appendChild(box);
            content.appendChild(toolbar);
        },
        setText: function (node, text) {
            if (node && node.textContent !== text)
                node.textContent = text;
        },
        setServerTime: function (root) {
            var stime = root.getAttribute('stime');
            if (stime)
                window.pelimor.setText(document.getElementById('stime'), stime);
        },
        // 1 for the states in which a task still runs: idle, running,
        // paused, pending.
        isActiveState: function (state) {
            return state === 10 || state === 11 || state === 12 || state === 14;
        },
        statusPicture: function (state) {
            if (state === 11)
                return 'resources/active_64px.gif';
            if (state === 14)
                return 'resources/pending_64px.gif';
            return 'resources/pelimor_64px.png';
        },
        // Keeps a command or task page current from its feed, polled each
        // refreshMs: the table of that id carries the object's id in the
        // attribute idName; the rows of its "status" table take the feed's
        // text and then the named attributes, in order; its picture follows
        // the state.
        followStatus: function (tableId, idName, feed, attributes) {
            var table = document.getElementById(tableId);
            var status = document.getElementById('status');
            if (!table || !status)
                return;
            var url = feed + '?' + idName + '=' + encodeURIComponent(table.getAttribute(idName));

            function apply(root) {
                window.pelimor.setServerTime(root);
                var rows = status.rows;
                var values = [root.textContent];
                for (var a = 0; a < attributes.length; a++)
                    values.push(root.getAttribute(attributes[a]));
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
                window.pelimor.getFeed(url, function (root) {
                    if (root)
                        apply(root);
                    window.setTimeout(update, window.pelimor.refreshMs);
                });
            }
            window.setTimeout(update, window.pelimor.refreshMs);
        },
        refreshMs: 1000
    };

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
