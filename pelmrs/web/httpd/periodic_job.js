// The job form: the time of day is asked for days and weeks, the week day
// for weeks only.
(function () {
    'use strict';

    function jobTimeUnitsChanged() {
        var units = document.getElementById('job_units');
        if (!units)
            return;
        var daily = units.value === '3' || units.value === '4';
        var weekly = units.value === '4';
        var show = function (id, on) {
            var node = document.getElementById(id);
            if (node)
                node.style.visibility = on ? 'visible' : 'hidden';
        };
        show('job_time', daily);
        show('job_time_label', daily);
        show('job_day', weekly);
        show('job_day_label', weekly);
    }

    window.jobTimeUnitsChanged = jobTimeUnitsChanged;

    function start() {
        var units = document.getElementById('job_units');
        if (units)
            units.addEventListener('change', jobTimeUnitsChanged);
        jobTimeUnitsChanged();
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
