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

// The point of the coastlines and borders nearest to a box (none when there are no lines), as
// [lat, lng]; distances east-west shrink with the cosine of the latitude.
function nearestBaseMapPoint(south, west, north, east) {
    var data = window.baseMapData || {};
    var scale = Math.cos((south + north) / 2 * Math.PI / 180);
    var best = null, bestDistance = Infinity;
    [ 'coast', 'borders', 'states' ].forEach(function(name) {
        (data[name] || []).forEach(function(flat) {
            for (var i = 0; i + 1 < flat.length; i += 2) {
                var lng = flat[i] / 1000, lat = flat[i + 1] / 1000;
                var dx = Math.max(west - lng, 0, lng - east) * scale;
                var dy = Math.max(south - lat, 0, lat - north);
                var distance = dx * dx + dy * dy;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = [ lat, lng ];
                }
            }
        });
    });
    return best;
}

// Fits the map to a box and to the nearest offline line, so a small box inland is shown with a
// coast, border or state line that tells where it is. Without animation: a fit asked for while
// another one animates would be dropped.
function fitBoxWithBaseMap(south, west, north, east, padding) {
    var view = L.latLngBounds([ south, west ], [ north, east ]);
    var nearest = nearestBaseMapPoint(south, west, north, east);
    if (nearest)
        view.extend(nearest);
    map.invalidateSize(false);
    map.fitBounds(view, {padding : [ padding, padding ], animate : false});
}
