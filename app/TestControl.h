#pragma once

class AppDelegate;
class InstanceServer;

// Requests that let an automated test drive the running program over its instance socket; built
// only into programs of builds with tests, and answered only when the program was started with
// QUEXEL_TEST_CONTROL=1.
// "state" answers "window=<visible|hidden|minimized|none> agent=<0|1> tray=<shown|none>
// hotkey=<grabbed|none> initialized=<0|1> link=<last link, percent-encoded> signin=<shown|hidden|none>
// popover=<shown|hidden|none> item=<server id of the item the window shows, or none>
// alert=<message of the alert waiting for an answer, percent-encoded, or none>";
// "answer <button title>" presses that button of the alert waiting for an answer;
// "agent" and "dock" switch the mode; "grab <file>" saves a PNG picture of the screen once the
// windows have painted what the display sent before the request; "sign-in <e-mail>\n<password>"
// types both into the first pair of fields of the sign-in sheet's page and sends its form, as a
// person would; "edit <name>" adds an inbox item of that name and leaves it in
// the editing hold, as an edit still going on.
class TestControl
{
public:
    static void install(InstanceServer& server, AppDelegate& delegate);
};
