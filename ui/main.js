'use strict';
// Start: learn who is signed in, wire the screens, show the screen named in the address, load the ledger.
Access.start().finally(() => App.start());
