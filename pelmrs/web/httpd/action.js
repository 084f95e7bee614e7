// The removal action forms: the original's directory is asked only for
// "Located in Directory", the destination only for the moving actions
// (3 move, 5 compress and move); a field not asked is not sent.
(function () {
    'use strict';

    function originalModeChanged() {
        var mode = document.getElementById('original_mode');
        var location = document.getElementById('original_location');
        if (mode && location)
            location.style.visibility = mode.value === '2' ? 'visible' : 'hidden';
    }

    function actionTypeChanged() {
        var type = document.getElementById('action_type');
        var value = document.getElementById('action_value');
        if (!type || !value)
            return;
        var needed = type.value === '3' || type.value === '5';
        // A row of its own goes with its label; a field beside the action
        // list goes alone.
        var row = value.closest('tr');
        var hidden = row && !row.contains(type) ? row : value;
        hidden.style.visibility = needed ? 'visible' : 'hidden';
        value.disabled = !needed;
    }

    function updateActionControls() {
        originalModeChanged();
        actionTypeChanged();
    }

    window.updateActionControls = updateActionControls;
    window.originalModeChanged = originalModeChanged;
    window.actionTypeChanged = actionTypeChanged;

    function start() {
        var mode = document.getElementById('original_mode');
        var type = document.getElementById('action_type');
        if (mode)
            mode.addEventListener('change', originalModeChanged);
        if (type)
            type.addEventListener('change', actionTypeChanged);
        updateActionControls();
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
