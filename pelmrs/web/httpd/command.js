// The options form of a command: the report format and file of "Always
// Save" are enabled only while the box is ticked; the SQL database format
// needs no file.
(function () {
    'use strict';

    function saveReportClicked() {
        var box = document.getElementById('command_save_report');
        var format = document.getElementById('command_report_format');
        var file = document.getElementById('command_report_file');
        if (!box || !format || !file)
            return;
        format.disabled = !box.checked;
        reportFormatChanged();
    }

    function reportFormatChanged() {
        var box = document.getElementById('command_save_report');
        var format = document.getElementById('command_report_format');
        var file = document.getElementById('command_report_file');
        if (!box || !format || !file)
            return;
        file.disabled = !box.checked || format.value === '4';
    }

    window.saveReportClicked = saveReportClicked;
    window.reportFormatChanged = reportFormatChanged;

    function start() {
        var box = document.getElementById('command_save_report');
        var format = document.getElementById('command_report_format');
        if (box)
            box.addEventListener('click', saveReportClicked);
        if (format)
            format.addEventListener('change', reportFormatChanged);
        // Disabled fields are not posted; the form enables them before it goes.
        var form = box ? box.form : null;
        if (form)
            form.addEventListener('submit', function () {
                format.disabled = false;
                document.getElementById('command_report_file').disabled = false;
            });
        saveReportClicked();
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
