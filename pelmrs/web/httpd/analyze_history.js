// The history analysis: a line chart of the hidden tables "history_data"
// and "yaxis_format". Each row of "yaxis_format" is a tick: its value, then
// its label with the unit ("120 MB"), which is not a number, so the rows
// are read here and not through the numeric reader of the data tables.
function updateHistoryChart() {
    'use strict';
    var container = document.getElementById('history_chart_data');
    var format = document.getElementById('yaxis_format');
    if (!container || !format || container.firstChild)
        return;
    var ticks = [];
    for (var i = 0; i < format.rows.length; i++) {
        var cells = format.rows[i].cells;
        var value = cells.length >= 2 ? Number(cells[0].textContent) : NaN;
        if (isFinite(value))
            ticks.push({value: value, label: cells[1].textContent});
    }
    window.pelimorLine(container, window.pelimorChartData('history_data'),
                       {min: Number(format.getAttribute('min')), max: Number(format.getAttribute('max')), ticks: ticks,
                        xTitle: 'Reports, oldest to newest'});
}
