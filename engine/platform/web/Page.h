#pragma once
// The web page that hosts the game: the frame callback that replaces the desktop's blocking
// loop, the page's visibility (a hidden tab pauses the game and its sound), the saved-files
// folder kept in the browser's IndexedDB, and the loading screen. The page's own script
// (page.js) mounts the saved-files folder before main() runs.

#include <functional>
#include <string>

namespace engine::platform {

class Page {
public:
    // Calls `frame` once per display refresh until it returns false. Does not return to the
    // caller: the browser owns the loop from here on.
    [[noreturn]] static void runFrames(std::function<bool()> frame);

    // Called with true when the page is hidden (another tab, the phone locked) and with false
    // when it is shown again.
    static void onVisibilityChange(std::function<void(bool hidden)> handler);
    static bool hidden();

    // Writes the saved-files folder back to IndexedDB if a file in it changed since the last
    // time; call once per frame, so each save is stored right after it happens.
    static void persistChangedFiles();

    // Tells the page the first frame is drawn: the loading bar makes way for the game.
    static void firstFrameDrawn();

    // Seconds on a steady clock (performance.now()).
    static double now();

    // Hands the player a file the game wrote (a recorded replay, at `path` in the game's file
    // system): the page offers it as a download and keeps its bytes for scripts in
    // Module.throngFiles[file name].
    static void offerFile(const std::string& path);

    // While `save` is set the page shows its "Save the replay" button; a click on it calls
    // `save`. An empty function takes the button away.
    static void setSaveButton(std::function<void()> save);

    // Makes the canvas keep its own size in pixels and fit the page with its proportions (a
    // replay shows the screen it was recorded on, whatever the viewport).
    static void fitCanvas();
};

}  // namespace engine::platform
