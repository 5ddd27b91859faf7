// What the recording tells the user.
export const RECORDING_MESSAGES = Object.freeze({
  unsupported: '当前环境不支持合成录制',
  noVideoTrack: '无法创建录制画面，请刷新页面后重试',
  noAudioTrack: '未检测到麦克风音轨，请重新选择麦克风设备',
  started: '正在录制当前可见画布、人像和语音',
  recorderError: '录制失败，请检查浏览器权限或录制格式',
  stopFailed: '无法停止录制，请刷新页面后重试',
  finishing: '正在生成可拖动进度的视频…',
  empty: '录制没有生成有效视频，请保持录制至少 1 秒后重试',
  savedTo: '录制完成，已保存到 ',
  cancelled: '已取消保存视频',
  downloaded: '录制完成，视频已保存',
  folderUnavailable: '指定目录不可用，已改用默认下载位置保存视频',
  microphoneLost: '麦克风已断开，录制已停止，正在保存已录制的内容',
  convertFailed: '转换 MP4 失败，已保留 WebM 文件：',
});
