/*
 * How the embedded pages and the program talk to each other.
 *
 * The program to the page: the program evaluates script calls in the page's main world, each
 * argument written by a JSON serializer (never spliced in as text). Every page defines these
 * functions, on window unless stated:
 *
 *   calendar    drawItems(itemsByProjectId, projects[, selectedProjectId])
 *               updateItems(items), deleteItems(items)
 *               topbuttons(name)   name: "projectsMenu" "prev" "next" "month" "week" "day" "today" "print"
 *               createItem(quadrant)          quadrant 0-3
 *               setAccountData(user)
 *               getSelectedItem()             returns {objectID} of the chosen item, or null
 *   reports     document.loadMe(user), document.loadProjects(projects, items, users)
 *   analytics   document.loadMe([user]), document.loadProject(projects, items, users)
 *   gantt       embeddedStart(projects, itemsByProjectId[, projectId])
 *               addNew(quadrant, projectId), setAccountData(user), getSelectedItem()
 *   chat        loadMe(user), reloadComments(itemId, versionId, force)
 *               sendComment(itemId, text)     returns true when the page took the message
 *               scrollBottom(), clearConversation(), getHTML()
 *   feed        reloadComments(listPath), clearConversation(), getHTML()
 *
 * The page to the program: the program publishes one object on the page's QWebChannel under the
 * name "pageHost" (HOST_OBJECT_NAME). Every method takes exactly one text argument, the message's
 * body, "" when the message has none. The methods a page calls:
 *
 *   calendar    getModifiedItems(editRecordsJSON)   JSON array of edit records
 *               setAccountData("")                  asks for window.setAccountData(user)
 *               print("")                           the page is laid out for printing; the program
 *                                                    prints it (a page cannot make PDF bytes itself)
 *   gantt       getModifiedItems(editRecordsJSON), setAccountData("")
 *               printGantt(address)                 an address whose query parameter "url" holds
 *                                                    the sync server's PDF of the shown chart
 *   chat        setDocumentHeight("")               the item changed on the server: fetch it again
 *   feed        gotoObject(address)                 an item or project address the user picked
 *
 * An edit record: {"objectID"?, "projects"?, "quadrant"?, "name"?, "dueDate"?, "startDate"?,
 * "allDay"?, "completionPercentage"?}, dates in seconds since 1970. A record without "objectID"
 * is a new item.
 *
 * Links: pages never navigate themselves. Items appear as links to "/native/api/v1/item/<id>/" on
 * the sync server's address ("/native/api/v1/itemidd/<idd>/" before the item is on the server).
 * The calendar follows an item's link when it is clicked, the Gantt chart when a bar is double
 * clicked, and the program answers by asking getSelectedItem(); the analytics page's item links
 * open a new window, which the program answers by selecting the item. Web and mail addresses in
 * comments are plain links for the program to open in the browser. The Gantt chart's PDF address
 * is "<server>/gantt2/pdf/?projects=<ids>&view=<day|week|month>", carried as the "url" parameter
 * of "<server>/gantt2/print/".
 *
 * The program makes the channel available before the page's scripts run: it sets the web channel
 * on the page's main world and injects Qt's qwebchannel.js (":/qtwebchannel/qwebchannel.js") as a
 * script at document creation. Messages sent before the channel is connected are queued; without a
 * channel (a page opened on its own) they are dropped.
 */

export const HOST_OBJECT_NAME = 'pageHost';

let host = null;
let state = 'idle'; // idle, connecting, connected
const pending = [];

function flush() {
  if (state !== 'connected') return;
  while (pending.length) {
    const [name, body] = pending.shift();
    if (host && typeof host[name] === 'function') host[name](body);
    else console.warn(`The program takes no message "${name}"`);
  }
}

function connect() {
  if (state !== 'idle') return;
  const transport = window.qt && window.qt.webChannelTransport;
  if (!transport || typeof window.QWebChannel !== 'function') {
    pending.length = 0;
    return;
  }
  state = 'connecting';
  new window.QWebChannel(transport, (channel) => {
    host = channel.objects[HOST_OBJECT_NAME] || null;
    state = 'connected';
    flush();
  });
}

// Sends one script message to the program; the body is text ("" for none).
export function sendToProgram(name, body = '') {
  pending.push([name, String(body)]);
  connect();
  flush();
}
