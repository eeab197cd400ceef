/* What a libdbusmenu-gtk3 panel (xfce4-panel's status tray, waybar,
 * Cinnamon) draws of a dbusmenu menu: the menu is imported with the panel's
 * own library, opened with a real (XTest) mouse click as a person opens it,
 * each submenu opened by moving the pointer over its entry, and the text that
 * GTK lays out for every entry printed with its underlined characters.
 *
 *   gtk_menu_probe BUS-NAME OBJECT-PATH
 *
 * Prints one line per entry, "DEPTH<TAB>TEXT<TAB>UNDERLINED<TAB>ACCESSIBLE",
 * depth 1 for the top level; UNDERLINED lists the underlined characters. */
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libdbusmenu-gtk/menu.h>
#include <stdio.h>
#include <string.h>

static GtkWidget* window;
static GtkWidget* menu;
static int exit_code = 1;

static GtkLabel* find_label(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget))
        return GTK_LABEL(widget);
    if (!GTK_IS_CONTAINER(widget))
        return NULL;
    GtkLabel* found = NULL;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next)
        found = find_label(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

/* The characters of the laid-out text that are drawn underlined. */
static GString* underlined(PangoLayout* layout) {
    GString* out = g_string_new(NULL);
    PangoAttrList* attrs = pango_layout_get_attributes(layout);
    if (!attrs)
        return out;
    const char* text = pango_layout_get_text(layout);
    PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
    do {
        PangoAttribute* attr = pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE);
        if (attr && ((PangoAttrInt*)attr)->value != PANGO_UNDERLINE_NONE) {
            gint start, end;
            pango_attr_iterator_range(it, &start, &end);
            if (end > (gint)strlen(text))
                end = (gint)strlen(text);
            if (start < end)
                g_string_append_len(out, text + start, end - start);
        }
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    return out;
}

static void print_level(GtkWidget* level, int depth) {
    GList* items = gtk_container_get_children(GTK_CONTAINER(level));
    for (GList* i = items; i; i = i->next) {
        GtkWidget* item = GTK_WIDGET(i->data);
        if (!gtk_widget_get_visible(item) || GTK_IS_SEPARATOR_MENU_ITEM(item))
            continue;
        GtkLabel* label = find_label(item);
        if (!label)
            continue;
        PangoLayout* layout = gtk_label_get_layout(label);
        GString* lines = underlined(layout);
        AtkObject* accessible = gtk_widget_get_accessible(item);
        const char* name = accessible ? atk_object_get_name(accessible) : NULL;
        printf("%d\t%s\t%s\t%s\n", depth, pango_layout_get_text(layout), lines->str,
               name ? name : "");
        g_string_free(lines, TRUE);
    }
    g_list_free(items);
    fflush(stdout);
}

static void settle(guint ms) {
    gint64 end = g_get_monotonic_time() + (gint64)ms * 1000;
    while (g_get_monotonic_time() < end) {
        while (gtk_events_pending())
            gtk_main_iteration();
        g_usleep(10000);
    }
}

/* Moves the pointer in small steps, as a hand does: GTK opens a submenu only
 * on motion across its entry. */
static void move_pointer(Display* display, int* x, int* y, int to_x, int to_y) {
    for (int step = 1; step <= 12; ++step) {
        XTestFakeMotionEvent(display, -1, *x + (to_x - *x) * step / 12,
                             *y + (to_y - *y) * step / 12, CurrentTime);
        XFlush(display);
        settle(15);
    }
    *x = to_x;
    *y = to_y;
}

static gboolean run(gpointer data) {
    (void)data;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    /* libdbusmenu-glib fetches the whole tree before it builds the items. */
    for (int tries = 0; tries < 100; ++tries) {
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
        guint count = g_list_length(items);
        g_list_free(items);
        if (count > 0)
            break;
        settle(100);
    }
    settle(300);
    int wx, wy;
    gdk_window_get_origin(gtk_widget_get_window(window), &wx, &wy);
    int x = wx + 20, y = wy + 20;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    settle(500);
    if (!gtk_widget_get_mapped(menu)) {
        fprintf(stderr, "the menu did not open\n");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    print_level(menu, 1);
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* i = items; i; i = i->next) {
        GtkWidget* item = GTK_WIDGET(i->data);
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        if (!submenu || !gtk_widget_get_visible(item))
            continue;
        GtkAllocation box;
        gtk_widget_get_allocation(item, &box);
        int ox, oy;
        gdk_window_get_origin(gtk_widget_get_window(item), &ox, &oy);
        move_pointer(display, &x, &y, ox + box.x + box.width / 3, oy + box.y + box.height / 2);
        settle(600);
        if (!gtk_widget_get_mapped(submenu)) {
            fprintf(stderr, "a submenu did not open\n");
            continue;
        }
        print_level(submenu, 2);
    }
    g_list_free(items);
    exit_code = 0;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static gboolean pressed(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    (void)widget;
    (void)data;
    gtk_menu_popup_at_pointer(GTK_MENU(menu), (GdkEvent*)event);
    return TRUE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 3) {
        fprintf(stderr, "usage: gtk_menu_probe BUS-NAME OBJECT-PATH\n");
        return 2;
    }
    menu = GTK_WIDGET(dbusmenu_gtkmenu_new(argv[1], argv[2]));
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_menu_attach_to_widget(GTK_MENU(menu), window, NULL);
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "button-press-event", G_CALLBACK(pressed), NULL);
    gtk_widget_show_all(window);
    g_timeout_add(300, run, NULL);
    gtk_main();
    return exit_code;
}
