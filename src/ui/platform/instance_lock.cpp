/*
 * Wraps a FolderLock for the event loop: a notifier on its request descriptor wakes the object,
 * which turns however many requests were waiting into a single signal.
 */
#include "ui/platform/instance_lock.h"

#include <QSocketNotifier>

namespace kivak::ui {

InstanceLock::InstanceLock(const std::vector<std::string>& folders, QObject* parent)
    : QObject(parent), lock_(folders, LockHolder::Fridge) {}

InstanceLock::~InstanceLock() {
    delete notifier_;
}

void InstanceLock::listen() {
    // Without a descriptor there is nothing to watch, and a repeated call keeps the first
    // notifier.
    if (lock_.requestDescriptor() < 0 || notifier_) return;
    notifier_ = new QSocketNotifier(lock_.requestDescriptor(), QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceLock::accept);
}

void InstanceLock::accept() {
    if (lock_.takeShowRequests() > 0) emit showRequested();
}

} // namespace kivak::ui
