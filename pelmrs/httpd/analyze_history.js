// The history analysis: a line chart of the hidden tables "history_data"
// and "yaxis_format".
function updateHistoryChart() {
    'use strict';
    var container = document.getElementById('history_chart_data');
    var format = document.getElementById('yaxis_format');
    if (!container || !format || container.firstChild)
        return;
    var ticks = window.pelimorChartData('yaxis_format').map(function (row) {
        return {value: Number(row.label), label: ''};
    });
    for (var i = 0; i < format.rows.length && i < ticks.length; i++)
        ticks[i].label = format.rows[i].cells[1].textContent;
    window.pelimorLine(container, window.pelimorChartData('history_data'),
                       {min: Number(format.getAttribute('min')), max: Number(format.getAttribute('max')), ticks: ticks});
}
