// A small GTK 3 window that offers the files named on its command line as a text/uri-list drag,
// so a journey can drag a photograph onto the application with the X pointer (a real XDND drag).
// Usage: drag_source X Y FILE...   (the window's top-left corner on the screen)
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static gchar** uris;

static void on_get(GtkWidget* w, GdkDragContext* ctx, GtkSelectionData* data, guint info, guint time, gpointer user) {
    (void)w; (void)ctx; (void)info; (void)time; (void)user;
    gtk_selection_data_set_uris(data, uris);
}

static void on_end(GtkWidget* w, GdkDragContext* ctx, gpointer user) {
    (void)w; (void)ctx; (void)user;
    printf("drag-end\n");
    fflush(stdout);
}

static gboolean on_mapped(GtkWidget* w, GdkEvent* e, gpointer user) {
    (void)w; (void)e; (void)user;
    printf("ready\n");
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 4) {
        fprintf(stderr, "usage: drag_source X Y FILE...\n");
        return 2;
    }
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    uris = g_new0(gchar*, argc - 2);
    for (int i = 3; i < argc; i++) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), "vrl-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(win), 160, 120);
    gtk_window_move(GTK_WINDOW(win), x, y);
    gtk_window_set_keep_above(GTK_WINDOW(win), TRUE);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(win), box);
    GtkTargetEntry target = {(gchar*)"text/uri-list", 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
    g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
    g_signal_connect(win, "map-event", G_CALLBACK(on_mapped), NULL);
    g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(win);
    gtk_main();
    return 0;
}
