// The rule form: "Save" posts it with submit_mode SAVE; a picker button
// posts it with its own SELECT mode (the server stores the form, then shows
// the picker); a new rule type posts it with CHANGE-TYPE, and the server
// shows the form again with the fields of that type.
(function () {
    'use strict';

    function post(mode) {
        var form = document.getElementById('rule_form');
        var field = document.getElementById('submit_mode');
        if (!form || !field)
            return;
        field.value = mode;
        form.submit();
    }

    function saveRule() {
        post('SAVE');
    }

    window.saveRule = saveRule;

    function start() {
        var save = document.getElementById('save_rule');
        if (save)
            save.addEventListener('click', function (event) {
                event.preventDefault();
                saveRule();
            });
        var buttons = document.querySelectorAll('[data-submit-mode]');
        for (var i = 0; i < buttons.length; i++)
            buttons[i].addEventListener('click', function (event) {
                event.preventDefault();
                post(this.getAttribute('data-submit-mode'));
            });
        var type = document.getElementById('rule_type');
        if (type)
            type.addEventListener('change', function () {
                post('CHANGE-TYPE');
            });
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
