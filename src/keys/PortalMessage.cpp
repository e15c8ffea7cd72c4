#include "keys/PortalMessage.h"

#include <type_traits>

namespace qv {
namespace {

void AppendBasic(DBusMessageIter* iter, int type, const void* value) {
  dbus_message_iter_append_basic(iter, type, value);
}

void AppendValue(DBusMessageIter* iter, const PortalValue& value) {
  DBusMessageIter variant;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "s", &variant);
          const char* text = v.c_str();
          AppendBasic(&variant, DBUS_TYPE_STRING, &text);
        } else if constexpr (std::is_same_v<T, uint32_t>) {
          dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "u", &variant);
          const dbus_uint32_t number = v;
          AppendBasic(&variant, DBUS_TYPE_UINT32, &number);
        } else {
          dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "b", &variant);
          const dbus_bool_t flag = v ? TRUE : FALSE;
          AppendBasic(&variant, DBUS_TYPE_BOOLEAN, &flag);
        }
      },
      value);
  dbus_message_iter_close_container(iter, &variant);
}

void AppendDict(DBusMessageIter* iter, const PortalDict& dict) {
  DBusMessageIter array;
  dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{sv}", &array);
  for (const auto& [key, value] : dict) {
    DBusMessageIter entry;
    dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* name = key.c_str();
    AppendBasic(&entry, DBUS_TYPE_STRING, &name);
    AppendValue(&entry, value);
    dbus_message_iter_close_container(&array, &entry);
  }
  dbus_message_iter_close_container(iter, &array);
}

std::optional<PortalValue> ReadValue(DBusMessageIter* variant) {
  switch (dbus_message_iter_get_arg_type(variant)) {
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH: {
      const char* text = nullptr;
      dbus_message_iter_get_basic(variant, &text);
      return std::string(text);
    }
    case DBUS_TYPE_UINT32: {
      dbus_uint32_t number = 0;
      dbus_message_iter_get_basic(variant, &number);
      return uint32_t{number};
    }
    case DBUS_TYPE_BOOLEAN: {
      dbus_bool_t flag = FALSE;
      dbus_message_iter_get_basic(variant, &flag);
      return flag != FALSE;
    }
    default:
      return std::nullopt;
  }
}

PortalDict ReadDict(DBusMessageIter* iter) {
  PortalDict dict;
  DBusMessageIter array;
  dbus_message_iter_recurse(iter, &array);
  while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&array, &entry);
    if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
      const char* key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
        DBusMessageIter variant;
        dbus_message_iter_recurse(&entry, &variant);
        if (auto value = ReadValue(&variant)) dict.emplace(key, std::move(*value));
      }
    }
    dbus_message_iter_next(&array);
  }
  return dict;
}

bool IsDict(DBusMessageIter* iter) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return false;
  char* signature = dbus_message_iter_get_signature(iter);
  const bool dict = std::string_view(signature) == "a{sv}";
  dbus_free(signature);
  return dict;
}

}  // namespace

void AppendPortalArgs(DBusMessage* message, const std::vector<PortalArg>& args) {
  DBusMessageIter iter;
  dbus_message_iter_init_append(message, &iter);
  for (const PortalArg& arg : args) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, ObjectPath>) {
            const char* path = v.path.c_str();
            AppendBasic(&iter, DBUS_TYPE_OBJECT_PATH, &path);
          } else if constexpr (std::is_same_v<T, std::string>) {
            const char* text = v.c_str();
            AppendBasic(&iter, DBUS_TYPE_STRING, &text);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            const dbus_int32_t number = v;
            AppendBasic(&iter, DBUS_TYPE_INT32, &number);
          } else if constexpr (std::is_same_v<T, uint32_t>) {
            const dbus_uint32_t number = v;
            AppendBasic(&iter, DBUS_TYPE_UINT32, &number);
          } else {
            AppendDict(&iter, v);
          }
        },
        arg);
  }
}

std::vector<PortalArg> ReadPortalArgs(DBusMessage* message) {
  std::vector<PortalArg> args;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(message, &iter)) return args;
  for (;; dbus_message_iter_next(&iter)) {
    const int type = dbus_message_iter_get_arg_type(&iter);
    if (type == DBUS_TYPE_OBJECT_PATH || type == DBUS_TYPE_STRING) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&iter, &text);
      if (type == DBUS_TYPE_OBJECT_PATH) {
        args.emplace_back(ObjectPath{text});
      } else {
        args.emplace_back(std::string(text));
      }
    } else if (type == DBUS_TYPE_INT32) {
      dbus_int32_t number = 0;
      dbus_message_iter_get_basic(&iter, &number);
      args.emplace_back(int32_t{number});
    } else if (type == DBUS_TYPE_UINT32) {
      dbus_uint32_t number = 0;
      dbus_message_iter_get_basic(&iter, &number);
      args.emplace_back(uint32_t{number});
    } else if (IsDict(&iter)) {
      args.emplace_back(ReadDict(&iter));
    } else {
      return args;
    }
  }
}

}  // namespace qv
