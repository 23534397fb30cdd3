// The module's way out to the page's Graphviz: Module.placeGraph(dot, engine)
// returns "x y" per node in order (Graphviz points, y upwards), or throws.
mergeInto(LibraryManager.library, {
  vostrel_place_graph__deps: ['malloc'],
  vostrel_place_graph: function (dot, engine) {
    var text;
    try {
      if (!Module['placeGraph']) throw new Error('the layout library is not loaded');
      text = Module['placeGraph'](UTF8ToString(dot), UTF8ToString(engine));
    } catch (e) {
      text = '!' + ((e && e.message) || String(e));
    }
    var size = lengthBytesUTF8(text) + 1;
    var memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
  },
});
