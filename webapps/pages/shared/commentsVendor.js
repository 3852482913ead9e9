// The shared script of the conversation and feed pages, injected before either page's own script.
import * as comments from './comments.js';
import { sendToProgram } from './pageHost.js';

window.quexelVendor = { ...window.quexelVendor, comments, sendToProgram };
