// The job list: puts each job's status from the get_jobs_status feed into
// the row whose jid attribute names the job.
(function () {
    'use strict';

    function update() {
        window.pelimor.getFeed('get_jobs_status', function (root) {
            if (root) {
                window.pelimor.setServerTime(root);
                var jobs = root.getElementsByTagName('job');
                for (var i = 0; i < jobs.length; i++) {
                    var row = document.querySelector("tr[jid='" + jobs[i].getAttribute('id') + "']");
                    if (row && row.cells.length > 1)
                        window.pelimor.setText(row.cells[1], jobs[i].textContent);
                }
            }
            window.setTimeout(update, window.pelimor.refreshMs);
        });
    }

    window.schedulePeriodicJobsUpdate = function () {
        window.setTimeout(update, window.pelimor.refreshMs);
    };

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', window.schedulePeriodicJobsUpdate);
    else
        window.schedulePeriodicJobsUpdate();
})();
