// The ad-hoc search: the locations field is asked only for directories or
// network shares.
(function () {
    'use strict';

    function updateDuplicatesControls() {
        var mode = document.getElementById('duplicates_locations_mode');
        var value = document.getElementById('duplicates_locations_value');
        if (mode && value)
            value.style.visibility = mode.value === '1' ? 'visible' : 'hidden';
    }

    window.updateDuplicatesControls = updateDuplicatesControls;
    window.duplicatesLocationsModeChanged = updateDuplicatesControls;

    function start() {
        var mode = document.getElementById('duplicates_locations_mode');
        if (mode)
            mode.addEventListener('change', updateDuplicatesControls);
        updateDuplicatesControls();
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
