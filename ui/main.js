'use strict';
// Start: wire the screens, show the screen named in the address, load the ledger.
App.start();
