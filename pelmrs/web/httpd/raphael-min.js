// A small SVG drawing helper for the analysis charts: elements are made
// through the DOM, texts only as text nodes.
(function () {
    'use strict';
    var NS = 'http://www.w3.org/2000/svg';
    function make(name, attributes) {
        var node = document.createElementNS(NS, name);
        for (var key in attributes)
            if (Object.prototype.hasOwnProperty.call(attributes, key))
                node.setAttribute(key, String(attributes[key]));
        return node;
    }
    window.pelimorSvg = {
        canvas: function (parent, width, height) {
            var svg = make('svg', {width: width, height: height, viewBox: '0 0 ' + width + ' ' + height});
            parent.appendChild(svg);
            return svg;
        },
        element: function (svg, name, attributes) {
            var node = make(name, attributes);
            svg.appendChild(node);
            return node;
        },
        text: function (svg, x, y, content, attributes) {
            var node = make('text', attributes || {});
            node.setAttribute('x', String(x));
            node.setAttribute('y', String(y));
            node.textContent = content;
            svg.appendChild(node);
            return node;
        },
        colour: function (i) {
            var colours = ['#3b7dd8', '#e0663a', '#4caf50', '#f2b632', '#9c5fc9', '#2bb3b1', '#d84a7a', '#7d8b99'];
            return colours[i % colours.length];
        }
    };
})();
