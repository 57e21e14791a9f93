<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>距左</source>
        <translation>From left</translation>
    </message>
    <message>
        <source>距右</source>
        <translation>From right</translation>
    </message>
    <message>
        <source>距上</source>
        <translation>From top</translation>
    </message>
    <message>
        <source>距下</source>
        <translation>From bottom</translation>
    </message>
    <message>
        <source>标签数据源设置--</source>
        <translation>Data source rules--</translation>
    </message>
    <message>
        <source>英文名 </source>
        <translation>Key </translation>
    </message>
    <message>
        <source>值规则 </source>
        <translation>Value rule </translation>
    </message>
    <message>
        <source>不能为空！</source>
        <translation>must not be empty!</translation>
    </message>
</context>
<context>
    <name>LabelConfigView</name>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>材质</source>
        <translation>Material</translation>
    </message>
</context>
</TS>
