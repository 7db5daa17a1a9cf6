// The base map of both tools' map pages: coastlines, lakes, country and state borders drawn from
// baseMapData (converted at build time from Debian's gmt-gshhg-low), so the user finds the area
// without a network, and the configured tiles under them when they load. Texts from the tool are
// shown as text, never read as HTML.

function escapeText(text) {
    return String(text || '').replace(/[&<>"']/g, function(c) { return '&#' + c.charCodeAt(0) + ';'; });
}

var baseMapLayers = {};
var tileLayer = null;

function addBaseMap(map) {
    var renderer = L.canvas({padding : 0.5});
    var styles = {
        lakes : {color : '#5b8fb5', weight : 0.8},
        coast : {color : '#2f6690', weight : 1.2},
        states : {color : '#9c7a5b', weight : 0.8},
        borders : {color : '#6b3d1f', weight : 1.6}
    };
    var data = window.baseMapData || {};
    Object.keys(styles).forEach(function(name) {
        var lines = (data[name] || []).map(function(flat) {
            var points = [];
            for (var i = 0; i + 1 < flat.length; i += 2)
                points.push([ flat[i + 1] / 1000, flat[i] / 1000 ]);
            return points;
        });
        var options = styles[name];
        options.renderer = renderer;
        options.interactive = false;
        baseMapLayers[name] = L.polyline(lines, options).addTo(map);
    });
}

// Called by the tool with the configured tile address and attribution (JSON strings); an empty
// address draws no tiles.
function setTileLayer(url, attribution) {
    if (tileLayer) {
        map.removeLayer(tileLayer);
        tileLayer = null;
    }
    if (url)
        tileLayer = L.tileLayer(url, {attribution : escapeText(attribution), maxZoom : 18}).addTo(map);
}
