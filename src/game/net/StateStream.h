// One send of an object's state stream: the owner writes typed values, every other client
// reads them back in the order written. A read of the wrong type or past the end fails, and
// every read after it fails too, so a handler applies nothing from a damaged stream. Floats,
// vectors and rotations must be finite (see ReadNetValue).
//
//     void OnNetworkState(StateStream& stream) override {
//         if (stream.isWriting()) {
//             stream.Write(GetNetworkData());
//         } else if (CharacterNetworkData data; stream.Read(data)) {
//             ApplyNetworkData(data);
//         }
//     }
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "game/net/NetValue.h"

namespace game {

class StateStream {
public:
    // A stream to write into.
    StateStream() = default;
    // A received stream to read from.
    explicit StateStream(NetValues received) : _values(std::move(received)), _writing(false) {}

    bool isWriting() const { return _writing; }
    bool isReading() const { return !_writing; }

    template <NetType T>
    void Write(const T& value) {
        if (_writing) {
            _values.push_back(ToNetValue(value));
        }
    }
    // The next value when it is a T; false (and the stream failed) otherwise.
    template <NetType T>
    bool Read(T& out) {
        if (_writing || !_error.empty()) {
            return false;
        }
        if (_next >= _values.size()) {
            Fail(std::string("value ") + std::to_string(_next) + " missing, expected " +
                 NetTypeNameOf<T>());
            return false;
        }
        if (const NetReadError e = ReadNetValue(_values[_next], out); e != NetReadError::None) {
            Fail("value " + std::to_string(_next) + " " +
                 DescribeReadError(e, _values[_next], NetTypeNameOf<T>()));
            return false;
        }
        ++_next;
        return true;
    }

    // False once a read failed; error() says which value and what was expected.
    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    const NetValues& values() const { return _values; }
    NetValues TakeValues() { return std::move(_values); }
    // Values read so far.
    std::size_t position() const { return _next; }
    // When the service received this send (seconds of its clock); 0 for a stream being written
    // or one made offline. Smoothing of remote movement uses it.
    double serverTime() const { return _serverTime; }
    void SetServerTime(double seconds) { _serverTime = seconds; }

private:
    void Fail(std::string message) { _error = std::move(message); }

    NetValues _values;
    std::size_t _next = 0;
    std::string _error;
    double _serverTime = 0.0;
    bool _writing = true;
};

}  // namespace game
