/*
 * Turns WebKit and GTK signals into desktop actions: the application's pages stay in the window,
 * other links go to the user's browser, downloads are saved and Ctrl+P prints.
 * AttachDesktopBehaviour only makes the connections; the callbacks run later from the GTK main
 * loop. A response that WebKit cannot display becomes a download, which then passes through
 * OnDownloadStarted to OnDecideDestination.
 */
#include "webview/desktop_behaviour.h"

#include <signal.h>

#include "webview/messages.h"
#include "webview/navigation_policy.h"

namespace kodiva::webview {

namespace {

// The host program keeps SIGTERM and SIGINT blocked for itself; a browser started from
// here must not inherit that, or it could not be stopped normally.
void UnblockSignalsInChild(gpointer) {
  // Runs between fork and exec; the signal mask survives exec, so the empty one set here is what
  // the browser starts with.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

const std::string& AppUrlOf(gpointer data) { return *static_cast<const std::string*>(data); }

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer appUrl) {
  // FALSE hands the decision back to WebKit, which shows the content; TRUE means it was settled
  // here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  bool userAsked = newWindow || webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  NavigationVerdict verdict = DecideNavigation(AppUrlOf(appUrl), target ? target : "", userAsked);
  // No second window is made here: an allowed http or https target goes to the browser, while an
  // allowed about: or blob: one is ignored below.
  if (newWindow && verdict == NavigationVerdict::kAllow && target && g_str_has_prefix(target, "http"))
    verdict = NavigationVerdict::kOpenExternally;  // the application's own pages in a new tab: the user's browser
  if (verdict == NavigationVerdict::kAllow && !newWindow) return FALSE;
  // target is not null here, since a null one was judged as an empty string and got kRefuse.
  if (verdict == NavigationVerdict::kOpenExternally) OpenInUserBrowser(target);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean OnDecideDestination(WebKitDownload* download, const gchar* suggestedName, gpointer window) {
  GtkWidget* chooser =
      gtk_file_chooser_dialog_new(kSaveDownloadTitle, GTK_WINDOW(window), GTK_FILE_CHOOSER_ACTION_SAVE, kCancelButton,
                                  GTK_RESPONSE_CANCEL, kSaveButton, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), downloads);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggestedName ? suggestedName : "download");
  // Blocks in a nested main loop until the dialog is answered, so the destination or the
  // cancellation is set before TRUE tells WebKit that the matter is decided.
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(chooser));
    webkit_download_set_allow_overwrite(download, TRUE);  // the chooser has already asked
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(download);
  }
  gtk_widget_destroy(chooser);
  return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer window) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), window);
}

gboolean OnPrintKey(GtkWidget*, GdkEventKey* event, gpointer view) {
  // The mask drops Caps Lock and Num Lock but keeps Shift, so Ctrl+P works with either lock on,
  // while Ctrl+Shift+P does not print.
  bool control = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
  if (!control || (event->keyval != GDK_KEY_p && event->keyval != GDK_KEY_P)) return FALSE;
  WebKitPrintOperation* print = webkit_print_operation_new(WEBKIT_WEB_VIEW(view));
  webkit_print_operation_run_dialog(print, nullptr);
  g_object_unref(print);
  return TRUE;
}

}  // namespace

void OpenInUserBrowser(const char* url) {
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url), nullptr};
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib collects the finished child itself, so no process id
  // has to be kept.
  g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, UnblockSignalsInChild, nullptr, nullptr, nullptr);
}

void AttachDesktopBehaviour(WebKitWebView* view, GtkWindow* window, const std::string* appUrl) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), const_cast<std::string*>(appUrl));
  // The context can outlive the window, so this connection is tied to the window and ends with it.
  g_signal_connect_object(webkit_web_view_get_context(view), "download-started", G_CALLBACK(OnDownloadStarted), window,
                          GConnectFlags(0));
  // window.print() from the page already brings up WebKit's print dialog; Ctrl+P prints the page itself.
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnPrintKey), view);
}

}  // namespace kodiva::webview
