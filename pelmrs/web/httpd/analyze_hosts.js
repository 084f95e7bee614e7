// The hosts analysis: a pie chart of the hidden table "chart_data".
function updatePieChart() {
    'use strict';
    var container = document.getElementById('hosts_chart');
    if (container && !container.firstChild)
        window.pelimorPie(container, window.pelimorChartData('chart_data'));
}
